/*
 * Builds marker, arrow, callout and label signs one at a time and checks the elements each builder
 * leaves. The element order is part of what is tested: a string with one letter per element is
 * compared first, and the indexes passed to the line, circle and text accessors rely on that
 * order. Expected positions are worked out from polar offsets and measured text widths, so they
 * follow the font in use. Some tests change the shared text height before building, because the
 * builders read it while they run.
 */
#include "SignFixture.h"

#include "draft2d/model/geom.h"

namespace {

class MarkerSignTest : public SignTest
{
protected:
    // Takes the angle in degrees and converts it for PolarPnt, which writes its result into q.
    static Pnt At(const Pnt &P, double Degrees, double Dist)
    {
        Pnt q;
        PolarPnt(P, q, Degrees * M_PI / 180, Dist);
        return q;
    }
    // T1 is the text inside the marker, while T2 and T3 stand along the leader. The builder takes
    // them in reverse order, T3 first, so keep the swap when changing this call. P1 is the far end
    // of the leader and C the centre of the marker.
    TSpecznak &Marked(int Number, const Pnt &P1, const Pnt &C, const QString &T1, const QString &T2,
                      const QString &T3)
    {
        return Make(Number, P1, [&] { BuildMarkedLeader(SignCode(Number), true, P1, T3, T2, T1, C); });
    }
};

TEST_F(MarkerSignTest, MarkedLeaderInTheForbiddenZoneDropsItsLeaderTexts)
{
    const Pnt C{0, 0};
    TSpecznak &s = Marked(35, At(C, 100, 40), C, "1", "A", "B");
    // At 100 degrees only the circle, the leader and the marker's own text remain, so "A" and "B"
    // are gone; at 60 degrees all three texts are drawn.
    EXPECT_EQ(Kinds(s), "clt");
    TSpecznak &ok = Marked(35, At(C, 60, 40), C, "1", "A", "B");
    ASSERT_EQ(Kinds(ok), "clttt");
    EXPECT_EQ(El(ok, 1).tipns, 1);
    // The leader ends on the circle.
    EXPECT_NEAR(Circle(ok, 0).RO, 5, 1e-12);
    // The leader comes in from 40 mm but stops at the radius, 5 from the centre at 60 degrees,
    // which is about (2.5, 4.33).
    const Pnt end = At(C, 60, 5);
    EXPECT_TRUE(SignPntNear(Line(ok, 1).pl2, end.xp, end.yp));
    EXPECT_NEAR(Text(ok, 3).nakstr, 60 * M_PI / 180, 1e-9);
    EXPECT_EQ(El(Marked(36, At(C, 60, 40), C, "1", "", ""), 1).tipns, 4);
    // Pointing left the texts turn and start further out.
    TSpecznak &l = Marked(35, At(C, 200, 40), C, "1", "A", "");
    ASSERT_EQ(Kinds(l), "cltt");
    // A leader at 200 degrees would put its text upside down, so the text is turned by 180 and
    // stands at 20.
    EXPECT_NEAR(Text(l, 3).nakstr, 20 * M_PI / 180, 1e-9);
}

TEST_F(MarkerSignTest, CircleMarkerCompressesAWideText)
{
    const QString wide = "WWWWWWWWWWWWWWW";
    // The fitting below is only exercised if the text really is wider than the marker, whatever
    // font is in use.
    ASSERT_GT(SignTextWidth(wide), 30);
    TSpecznak &s = Marked(35, Pnt{40, 40}, Pnt{0, 0}, wide, "", "");
    const StrTxtNew &t = Text(s, 2);
    // The room is the chord of a circle of radius 7.5 at half the text height, 3.5 / 2 = 1.75,
    // less 4 in all for the margins: 2 * sqrt(56.25 - 3.0625) - 4 is about 10.59. The text is
    // centred, so it starts at minus half of that.
    const double fit = 2 * std::sqrt(56.25 - 3.0625) - 4;
    EXPECT_NEAR(t.dlina, fit, 1e-6);
    EXPECT_NEAR(t.tp.xp, -fit / 2, 1e-6);
    EXPECT_NEAR(t.tp.yp, -3.5 / 2, 1e-12);
    // A narrow text keeps its width.
    TSpecznak &n = Marked(35, Pnt{40, 40}, Pnt{0, 0}, "1", "", "");
    EXPECT_NEAR(Text(n, 2).sug, 1, 1e-12);
}

TEST_F(MarkerSignTest, TriangleMarkerNeverTurnsATextOver)
{
    // With height 10 the width formula used further down gives (7.5 - 14 * 0.5 / 0.866) * 2, about
    // -1.17. A negative width would mirror the text, so it has to keep its factor of 1 and a
    // positive length.
    s.ParRazmer80.htxtrn = 10;   // the triangle leaves no room
    TSpecznak &s10 = Marked(37, Pnt{0, 40}, Pnt{0, 0}, "12", "", "");
    ASSERT_EQ(Kinds(s10), "llllt");
    EXPECT_NEAR(Text(s10, 4).sug, 1, 1e-12);
    EXPECT_GT(Text(s10, 4).dlina, 0);

    s.ParRazmer80.htxtrn = 3.5;
    TSpecznak &t = Marked(38, Pnt{0, 40}, Pnt{0, 0}, "WWWWWWWW", "", "");
    // The sloping sides take away room as the text gets taller: (3.5 + 4) * 0.5 / 0.866 is about
    // 4.33 on each side of a half width of 7.5, which leaves about 6.34.
    const double fit = (7.5 - (3.5 + 4) * 0.5 / 0.866) * 2;
    EXPECT_NEAR(Text(t, 4).dlina, fit, 1e-6);
    // The top vertex is at 8.6 and the base 12.99 (15 * 0.866) below it, at -4.39; the baseline
    // stands 2 above the base, at -2.39.
    EXPECT_NEAR(Text(t, 4).tp.yp, 8.6 - 12.99 + 2, 1e-9);
    // The leader ends at the top vertex, end type 4 for sign 38.
    EXPECT_TRUE(SignPntNear(Line(t, 3).pl2, 0, 8.6));
    EXPECT_EQ(El(t, 3).tipns, 4);
}

TEST_F(MarkerSignTest, SignFiftyOneGivesItsExactSegments)
{
    TSpecznak &s = Make(51, Pnt{0, 0}, [] { BuildTriangleLine(51, Pnt{0, 0}, 0); });
    ASSERT_EQ(Kinds(s), "lllll");
    // A lead-in of 10, a triangle with a base of 5 and a height of 4.33, and a lead-out of 10. The
    // comparison is exact and covers the order and direction of the segments, so redrawing the
    // same shape in another order fails.
    const double expected[5][4] = {
        {0, 0, 10, 0}, {10, -2.5, 10, 2.5}, {10, 2.5, 14.33, 0}, {14.33, 0, 10, -2.5}, {14.33, 0, 24.33, 0}};
    for (int i = 0; i < 5; ++i) {
        const LIN &l = Line(s, i);
        EXPECT_EQ(l.pl1.xp, expected[i][0]) << i;
        EXPECT_EQ(l.pl1.yp, expected[i][1]) << i;
        EXPECT_EQ(l.pl2.xp, expected[i][2]) << i;
        EXPECT_EQ(l.pl2.yp, expected[i][3]) << i;
    }
    TSpecznak &f = Make(50, Pnt{0, 0}, [] { BuildTriangleLine(50, Pnt{0, 0}, 0); });
    ASSERT_EQ(Kinds(f), "ll");
    // Sign 50 covers the same length of 24.33 with two lines, the second carrying end type 13 in
    // place of a drawn triangle.
    EXPECT_EQ(El(f, 1).tipns, 13);
    EXPECT_TRUE(SignPntNear(Line(f, 1).pl2, 24.33, 0));
}

TEST_F(MarkerSignTest, ViewArrowPlacesItsLetterByTheDirection)
{
    const Pnt P1{0, 0};
    TSpecznak &s = Make(39, P1, [&] { BuildViewArrow(true, P1, "b", 200 * M_PI / 180); });
    ASSERT_EQ(Kinds(s), "lt");
    EXPECT_EQ(El(s, 0).tipks, 1);
    EXPECT_NEAR(Len(Line(s, 0)), 15, 1e-9);
    const StrTxtNew &t = Text(s, 1);
    // The letter was passed in lower case and comes out as a capital.
    EXPECT_EQ(t.txt, "B");
    // At 200 degrees the letter sits 2 off the start point at 200 - 90 = 110 degrees, moved left
    // by its own width so that it ends there.
    const Pnt at = At(P1, 110, 2);
    EXPECT_TRUE(SignPntNear(t.tp, at.xp - SignTextWidth("B"), at.yp));

    // One case for each way of placing the letter: a fixed offset at 0, direction + 90 at 60,
    // direction - 90 at 100, and at 300 direction + 90 (30 degrees) followed by 3.5 along the
    // arrow.
    struct
    {
        double Degrees;
        double X, Y;   // start without the letter's width (subtracted when Back)
        bool Back;
    } const cases[] = {{0, 5, 2, true}, {60, At({}, 150, 2).xp, At({}, 150, 2).yp, true},
                       {100, At({}, 10, 2).xp, At({}, 10, 2).yp, false},
                       {300, At(At({}, 30, 2), 300, 3.5).xp, At(At({}, 30, 2), 300, 3.5).yp, false}};
    for (const auto &c : cases) {
        TSpecznak &a = Make(39, P1, [&] { BuildViewArrow(true, P1, "X", c.Degrees * M_PI / 180); });
        const double w = c.Back ? SignTextWidth("X") : 0;
        EXPECT_TRUE(SignPntNear(Text(a, 1).tp, c.X - w, c.Y)) << c.Degrees;
    }
}

TEST_F(MarkerSignTest, CircleCalloutAndItsShelf)
{
    TSpecznak &s = Make(31, Pnt{0, 0}, [] {
        BuildCircleCallout(true, Pnt{0, 0}, Pnt{10, 0}, "A1", Pnt{50, 30}, Pnt{30, 30});
    });
    ASSERT_EQ(Kinds(s), "cllt");
    EXPECT_NEAR(Circle(s, 0).RO, 10, 1e-12);
    // The leader aims from the centre at (30, 30), so it leaves the circle at 45 degrees, near
    // (7.07, 7.07).
    const Pnt L0 = At({}, 45, 10);
    EXPECT_TRUE(SignPntNear(Line(s, 1).pl1, L0.xp, L0.yp));
    const double w = SignTextWidth("A1");
    // The text starts 2 to the right of the leader's end and 2 above it, and the shelf runs
    // exactly to the end of the text.
    EXPECT_TRUE(SignPntNear(Text(s, 3).tp, 32, 32));
    EXPECT_TRUE(SignPntNear(Line(s, 2).pl2, 32 + w, 30));
    // To the left the text ends 2 mm before the leader's end.
    TSpecznak &l = Make(31, Pnt{0, 0}, [] {
        BuildCircleCallout(true, Pnt{0, 0}, Pnt{10, 0}, "A1", Pnt{-50, 30}, Pnt{-30, 30});
    });
    EXPECT_NEAR(Text(l, 3).tk.xp, -32, 1e-9);
}

TEST_F(MarkerSignTest, OutlineCalloutAimsFromItsCentre)
{
    TSpecznak &r = Make(33, Pnt{0, 0}, [] {
        EXPECT_TRUE(BuildOutlineSign(true, 33, Pnt{0, 0}, Pnt{20, 10}, "A", Pnt{50, 30}, Pnt{30, 30}));
    });
    ASSERT_EQ(Kinds(r), "llllllt");
    EXPECT_TRUE(SignPntNear(Line(r, 2).pl1, 20, 10));
    // The aiming line from (10, 5) to (30, 30) leaves through the top side.
    EXPECT_TRUE(SignPntNear(Line(r, 4).pl1, 14, 10));

    TSpecznak &slot = Make(32, Pnt{0, 0}, [] {
        EXPECT_TRUE(BuildOutlineSign(true, 32, Pnt{0, 0}, Pnt{30, 10}, "A", Pnt{80, 5}, Pnt{60, 5}));
    });
    ASSERT_EQ(Kinds(slot), "lalallt");
    // Flat sides, the right half circle bulges to the right: the leader
    // starts on its rightmost point.
    EXPECT_TRUE(SignPntNear(Line(slot, 4).pl1, 35, 5));

    // A point inside the outline: the aiming line misses it.
    TSpecznak &miss = Make(33, Pnt{0, 0}, [] {
        EXPECT_FALSE(BuildOutlineSign(true, 33, Pnt{0, 0}, Pnt{20, 10}, "A", Pnt{50, 30}, Pnt{12, 6}));
    });
    // The sides are drawn before the leader is tried, so a failed call still leaves the outline in
    // the sign, without leader, shelf or text.
    EXPECT_EQ(Kinds(miss), "llll");
    Pnt start;
    EXPECT_FALSE(OutlineLeaderStart(32, Pnt{0, 0}, Pnt{20, 10}, Pnt{11, 6}, start));
}

TEST_F(MarkerSignTest, CircledTextPointMarksAndViewLabel)
{
    TSpecznak &c = Make(52, Pnt{5, 5}, [] { BuildCircledText(true, Pnt{5, 5}, "7"); });
    ASSERT_EQ(Kinds(c), "ct");
    EXPECT_NEAR(Circle(c, 0).RO, 3.5, 1e-12);
    EXPECT_EQ(El(c, 0).tipl, 1);
    EXPECT_TRUE(SignPntNear(Text(c, 1).tp, 5 - SignTextWidth("7") / 2, 5 - 1.75));

    TSpecznak &x = Make(48, Pnt{1, 1}, [] { BuildPointMark(48, Pnt{1, 1}); });
    ASSERT_EQ(Kinds(x), "ll");
    EXPECT_NEAR(Len(Line(x, 0)), 10, 1e-12);
    TSpecznak &o = Make(49, Pnt{1, 1}, [] { BuildPointMark(49, Pnt{1, 1}); });
    ASSERT_EQ(Kinds(o), "c");
    EXPECT_NEAR(Circle(o, 0).RO, 0.5, 1e-12);

    BuildViewLabel(Layer(), Pnt{0, 0}, "1:2\r\n", true, "А-А", 2);
    // The label is built straight into the layer and not through Make, so the sign is fetched as
    // the layer's last item.
    auto &v = static_cast<TSpecznak &>(*Layer().Items(Layer().Count() - 1));
    EXPECT_EQ(v.nomspc, 34);
    ASSERT_EQ(Kinds(v), "ttcllt");
    EXPECT_NEAR(Text(v, 0).hsim, 7, 1e-12);
    EXPECT_EQ(Text(v, 1).txt, "2");
    EXPECT_NEAR(Text(v, 1).tp.xp, SignTextWidth("А-А") * 0 + Text(v, 0).dlina + 0.4 * 7, 1e-9);
    // The line break at the end of the scale is dropped and brackets are put round it.
    EXPECT_EQ(Text(v, 5).txt, "(1:2)");
    EXPECT_NEAR(Circle(v, 2).RO, 0.8 * 3.5, 1e-12);
}

} // namespace
