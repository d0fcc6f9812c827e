// Dimension geometry as numbers: the text turned to read upright, the arrows
// of short dimensions, the five places of a text moved along the line,
// shelves with their leaders and errors, the break of a long radius leader,
// and the texts of a framed dimension read back.
#include "RazmFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double RazmTestPi = std::numbers::pi;

// Gives a line from the origin at an angle in degrees. The direction from pl1 to pl2 matters,
// since OrientRazmLine may swap the ends.
LIN RazmTestDir(double Deg, double Len = 50)
{
    const double a = Deg * RazmTestPi / 180;
    return {{0, 0}, {Len * std::cos(a), Len * std::sin(a)}};
}

// A line whose text would be upside down is turned by 180 degrees, so 200 becomes 20. Vertical
// ones read from bottom to top: both 90 and 270 end at 90.
TEST_F(RazmPlaceTest, TextReadsLeftToRightOrBottomToTop)
{
    const struct
    {
        double In, Out;
        // The expected return value, true for steep results just past the vertical: 280, 285 and
        // 290 give true, while 300 and 310 do not. It depends on the turned angle, so 100 and 110
        // count as well.
        bool Shelf;
    } cases[] = {{100, 280, true}, {130, 310, false}, {200, 20, false}, {0, 0, false},   {90, 90, false},
                 {270, 90, false}, {110, 290, true},  {300, 300, false}, {285, 285, true}, {180, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.In);
        LIN l = RazmTestDir(c.In);
        // Turns l in place and stores the text angle in DraftState(). The two are checked
        // separately below, because later placement steps rely on both.
        EXPECT_EQ(OrientRazmLine(l), c.Shelf);
        double deg = DraftState().RazmTextAngle * 180 / RazmTestPi;
        EXPECT_NEAR(deg, c.Out, 1e-9);
        const double dir = std::atan2(l.pl2.yp - l.pl1.yp, l.pl2.xp - l.pl1.xp) * 180 / RazmTestPi;
        // atan2 gives -80 degrees for a line at 280; adding 360 before the remainder brings it
        // into the range used by the table.
        EXPECT_NEAR(std::fmod(dir + 360, 360), c.Out, 1e-9);
    }
}

// The arrows turn when the dimension is no longer than 10, twice the arrow length of 5. The limit
// is inclusive: 10 gives type 2 at both ends, 10.01 gives type 1.
TEST_F(RazmPlaceTest, ShortDimensionsTurnTheirArrows)
{
    const struct
    {
        double Length;
        // Sub-type 3 has its own end types: 4 at both ends when short, while a long one keeps the
        // usual 1 at its start.
        int Sub;
        int Start, End;
    } cases[] = {{10, 0, 2, 2}, {10.01, 0, 1, 1}, {10, 3, 4, 4}, {30, 3, 1, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Length);
        // The elements are addressed by index below, so those of the previous case must go first.
        Layer.AllClear();
        TDraftState &s = DraftState();
        // Points 1 and 2 are the measured ends, and point 3 sets how far off the dimension line
        // lies, here 20.
        s.KomPoints[1] = {0, 0};
        s.KomPoints[2] = {c.Length, 0};
        s.KomPoints[3] = {c.Length, 20};
        BuildLinearRazmLines(true, c.Sub, 2, 2);
        ASSERT_EQ(Layer.Count(), 3);
        // The extension lines come first, at 0 and 1, and the dimension line is third. Readers of
        // a dimension's structure depend on this order.
        const TElement &dim = *Layer.Items(2);
        EXPECT_EQ(dim.tipns, c.Start);
        EXPECT_EQ(dim.tipks, c.End);
        const auto lines = Lines();
        // The extension lines run 2 mm past the dimension line.
        EXPECT_TRUE(SamePnt(lines[0].pl2, {0, 22}));
        EXPECT_TRUE(SamePnt(lines[1].pl2, {c.Length, 22}));
        // The dimension line runs from the second extension line back to the first, so its start
        // type belongs to the end at point 2.
        EXPECT_TRUE(SamePnt(lines[2].pl1, {c.Length, 20}));
        EXPECT_TRUE(SamePnt(lines[2].pl2, {0, 20}));
        // The measured length is left in the record's max, where the input dialog finds it.
        EXPECT_NEAR(RazmRecord(rrLine).max, c.Length, 1e-12);
    }
}

// Only the position along the line counts: the pick is 30 above it, yet the text sits 2 above. An
// extension is drawn when the text leaves the space between the arrows.
TEST_F(RazmPlaceTest, TextMovedAlongTheLine)
{
    // S (0, 0), E (100, 0), A 5; the text "abcd" is 12 long.
    const struct
    {
        const char *Name;
        double Pick;
        bool Extension;
        // For a pick at 92 the text would end at 104, past the arrow that starts at 95. It moves
        // outside instead: start 100 + 5 = 105, end 105 + 12 = 117, with the extension running
        // from 100 to 117.
        double From, To;   // the extension segment (x)
        // Beyond S the text lies to the left of the pick: at -30 it starts at -30 - 12 = -42.
        // Beyond E it starts at the pick itself, 130, and ends at 142.
        double TextStart;  // the main text's start (x)
    } cases[] = {
        {"between the arrows", 50, false, 50, 62, 50},
        {"within an arrow of E", 97, true, 100, 117, 105},
        {"does not fit before E", 92, true, 100, 117, 105},
        {"within an arrow of S", 2, true, 0, -17, -17},
        {"beyond S", -30, true, 0, -42, -42},
        {"beyond E", 130, true, 100, 142, 130},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer.AllClear();
        Texts(QStringLiteral("abcd"));
        RazmRecord(rrLine).L = {{0, 0}, {100, 0}};
        // Set by hand, because this test does not call OrientRazmLine, which normally leaves the
        // angle here.
        DraftState().RazmTextAngle = 0;
        DraftState().KomPoints[5] = {c.Pick, 30};
        PlaceLinearRazmText(true);
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), c.Extension ? 1u : 0u);
        // The record's line is replaced by the stretch under the text even when nothing is drawn:
        // a pick at 50 leaves 50 to 62.
        const LIN &ext = RazmRecord(rrLine).L;
        EXPECT_TRUE(SamePnt(ext.pl1, {c.From, 0}));
        EXPECT_TRUE(SamePnt(ext.pl2, {c.To, 0}));
        if (c.Extension) {
            EXPECT_TRUE(SamePnt(lines[0].pl1, {c.From, 0}));
            EXPECT_TRUE(SamePnt(lines[0].pl2, {c.To, 0}));
        }
        const auto texts = TextElems();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_TRUE(SamePnt(texts[0]->Tte.tp, {c.TextStart, 2}));
    }
}

// A leader at 10 degrees to the line would almost run along it, so it starts at the near end and
// its outer point is brought down to the line. At 40 degrees both stay as clicked.
TEST_F(RazmPlaceTest, LeaderNearTheLineStartsAtTheNearEnd)
{
    Texts(QStringLiteral("25"));
    RazmRecord(rrLine).L = {{0, 0}, {100, 0}};
    TDraftState &s = DraftState();
    const double a = 10 * RazmTestPi / 180;
    s.KomPoints[5] = {50 + 40 * std::cos(a), 40 * std::sin(a)};
    s.KomPoints[6] = {s.KomPoints[5].xp + 30, s.KomPoints[5].yp + 1};
    BuildRazmShelf(1, false, true);
    EXPECT_TRUE(SamePnt(RazmRecord(rrLine).pl, {100, 0}));
    EXPECT_NEAR(s.KomPoints[5].yp, 0, 1e-12);
    // At 40 degrees the leader comes from the middle.
    Layer.AllClear();
    // a is 10 degrees, so 4 * a is 40. Point 5 has to be set afresh in full, because the first
    // call changed it.
    s.KomPoints[5] = {50 + 40 * std::cos(4 * a), 40 * std::sin(4 * a)};
    s.KomPoints[6] = {s.KomPoints[5].xp + 30, s.KomPoints[5].yp};
    BuildRazmShelf(1, false, true);
    EXPECT_TRUE(SamePnt(RazmRecord(rrLine).pl, {50, 0}));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);   // leader, shelf
    EXPECT_TRUE(SamePnt(lines[0].pl1, {50, 0}));
    EXPECT_TRUE(SamePnt(lines[1].pl1, s.KomPoints[5]));
    EXPECT_NEAR(lines[1].pl2.xp - lines[1].pl1.xp, 6 + 2, 1e-9);   // text length + gap
}

// Point 6 left of point 5 sends the shelf to the left, but the texts still read forward, so their
// starts are counted back from the shelf's far end. The shelf stays level although point 6 is 1
// higher.
TEST_F(RazmPlaceTest, ShelfToTheLeftKeepsTextsReadingForward)
{
    Texts(QStringLiteral("abcd"), QStringLiteral("ab"));
    RazmRecord(rrLine).L = {{0, 0}, {100, 0}};
    TDraftState &s = DraftState();
    s.KomPoints[5] = {50, 40};
    s.KomPoints[6] = {20, 41};
    BuildRazmShelf(1, false, true);
    const auto texts = TextElems();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NEAR(texts[0]->Tte.nakstr, 0, 1e-12);
    // Main text: 12 long, ends 2 mm left of P5; the second (6 long) centred under it.
    EXPECT_TRUE(SamePnt(texts[0]->Tte.tp, {50 - 2 - 12, 42}));
    // The main text spans 36 to 48 with its middle at 42, so the second, 6 long, starts at 39. It
    // hangs below the shelf by its height of 5 and a gap of 2, which gives 33.
    EXPECT_TRUE(SamePnt(texts[1]->Tte.tp, {50 - 2 - 3 - 6, 40 - 5 - 2}));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(SamePnt(lines[1].pl2, {50 - 14, 40}));
}

// The limit of 21 is inclusive. One step above it, a leader of 21.1 is split into a third of 7.03,
// a stroke of 5 and a parallel piece of 14.07.
TEST_F(RazmPlaceTest, LongLeaderOfARadiusWithBreakIsBroken)
{
    for (double len : {21.0, 21.1}) {
        SCOPED_TRACE(len);
        Layer.AllClear();
        TDraftState &s = DraftState();
        s.RazmKind = 4;
        Texts(QStringLiteral("R5"));
        AddOkr(&Layer, TPColor{}, 10, -1, OKR{{-5, 0}, 5});
        AddLin(&Layer, TPColor{}, 2, 1, 0, -1, LIN{{0, 0}, {-5, 0}});
        Primitiv &line = RazmRecord(rrLine);
        // Index of the radius line in the layer, after the arc at 0. The shelf builder changes
        // that line instead of adding a leader, so the number must match the order of the two
        // calls above.
        line.adres = 1;
        line.pl = {0, 0};
        line.O = OKR{{-5, 0}, 5};
        // Point 5 lies at 45 degrees, so equal coordinates of len / √2 make the leader exactly len
        // long.
        const double d = len / std::sqrt(2.0);
        s.KomPoints[5] = {d, d};
        s.KomPoints[6] = {d + 20, d};
        BuildRazmShelf(0, false, true);
        const auto lines = Lines();
        if (len <= 21) {
            ASSERT_EQ(lines.size(), 2u);   // leader (the changed radius line) and shelf
            EXPECT_TRUE(SamePnt(lines[0].pl2, {d, d}, 1e-9));
            EXPECT_EQ(Layer.Items(1)->tipns, 1);
        } else {
            ASSERT_EQ(lines.size(), 4u);   // first third, stroke, parallel piece, shelf
            EXPECT_NEAR(std::hypot(lines[0].pl2.xp, lines[0].pl2.yp), len / 3, 1e-9);
            EXPECT_NEAR(std::hypot(lines[1].pl2.xp - lines[1].pl1.xp, lines[1].pl2.yp - lines[1].pl1.yp), 5, 1e-9);
            EXPECT_NEAR(std::hypot(lines[2].pl2.xp - lines[2].pl1.xp, lines[2].pl2.yp - lines[2].pl1.yp),
                        2 * len / 3, 1e-9);
            // The shelf hangs on the shifted piece, so it starts where that piece ends and not at
            // the point that was clicked.
            EXPECT_TRUE(SamePnt(lines[3].pl1, lines[2].pl2));
        }
    }
}

// Walks the two clicks of a shelf through ShelfPointStep. False with an error means repeat the
// click, false without one means the first click was taken, and true means the shelf has been
// built.
TEST_F(RazmPlaceTest, ShelfClicksAreChecked)
{
    TDraftState &s = DraftState();
    Texts(QStringLiteral("25"));
    RazmRecord(rrLine).L = {{0, 0}, {100, 0}};
    RazmRecord(rrLine).pl = {50, 0};
    // Passed by reference and kept between the calls: it turns false only once a first point is
    // accepted, so a refused click leaves the step where it was.
    bool first = true;
    QString error;
    s.KomPoints[5] = {30, 0};
    EXPECT_FALSE(ShelfPointStep(1, true, first, error));
    EXPECT_EQ(error, QStringLiteral("Начало полки не должно лежать на размерной линии"));
    EXPECT_TRUE(first);
    s.KomPoints[5] = {50, 20};
    EXPECT_FALSE(ShelfPointStep(1, true, first, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(first);
    s.KomPoints[6] = {51, 10};   // snapped onto the leader
    EXPECT_FALSE(ShelfPointStep(1, true, first, error));
    EXPECT_EQ(error, QStringLiteral("Некорректное задание направления полки"));
    // A refused direction must draw nothing at all, or the repeated click would leave a second
    // leader behind.
    EXPECT_EQ(Layer.Count(), 0);
    s.KomPoints[6] = {80, 21};
    EXPECT_TRUE(ShelfPointStep(1, true, first, error));
    EXPECT_TRUE(error.isEmpty());
    // The second click was at a height of 21; the shelf is levelled to the 20 of its first point.
    EXPECT_TRUE(SamePnt(RazmRecord(rrExt2).L.pl2, {80, 20}));
    EXPECT_EQ(TextElems().size(), 1u);
}

// The texts are found by their place in the structure: three lines, the main text, four frame
// lines and then, if present, the second text. A missing second text must read as empty and not
// add an element.
TEST_F(RazmPlaceTest, FramedDimensionWithoutSecondTextReadsItsMainText)
{
    for (bool second : {false, true}) {
        SCOPED_TRACE(second);
        TOblBufer sheet(1);
        TRazmer *r = AddRazmer(sheet);
        r->pdop = true;
        DraftState().RazmFramed = true;
        for (int i = 0; i < 3; ++i)
            AddLin(&r->Structur, TPColor{}, 2, 0, 0, -1, LIN{{0, double(i)}, {10, double(i)}});
        AddText(r->Structur, TPColor{}, QString(), true, 0, 3.5, 1, 0, 0, {1, 1}, QStringLiteral("main"));
        for (int i = 0; i < 4; ++i)
            AddLin(&r->Structur, TPColor{}, 2, 0, 0, -1, LIN{{0, double(i)}, {5, double(i)}});
        if (second)
            AddText(r->Structur, TPColor{}, QString(), true, 0, 3.5, 1, 0, 0, {1, -5}, QStringLiteral("under"));
        // Counted before the loading, to show that reading the texts leaves the structure alone.
        const int count = r->Structur.Count();
        DraftState().OutBufer = &r->Structur;
        LoadRazmTexts(*r);
        EXPECT_EQ(RazmRecord(rrText1).tt.txt, QStringLiteral("main"));
        EXPECT_EQ(RazmRecord(rrText2).tt.txt, second ? QStringLiteral("under") : QString());
        EXPECT_EQ(r->Structur.Count(), count);   // no stray "0"
        // The height comes back from the stored text into the style and is also used for
        // measuring: "main" gives 4 * 3.5 * 0.6 + 4 = 12.4, and the longer "under" 14.5.
        EXPECT_EQ(DraftState().ParRazmer80.htxtrn, 3.5);
        // The longer text plus 4 mm of frame.
        EXPECT_NEAR(DraftState().RazmTextLen, (second ? 5 : 4) * 3.5 * 0.6 + 4, 1e-12);
        // The sheet ends with this pass, so the output must not go on pointing into its dimension.
        DraftState().OutBufer = &Layer;
    }
}

// Fixes the order text, four frame lines, second text, which LoadRazmTexts relies on when it reads
// a framed dimension back.
TEST_F(RazmPlaceTest, FramedTextGetsFourLinesAfterIt)
{
    TDraftState &s = DraftState();
    s.RazmFramed = true;
    // "0.1" measures 9, so on a line of 40 it starts at (40 - 9) / 2 = 15.5.
    Texts(QStringLiteral("0.1"), QStringLiteral("A"));
    LIN l{{0, 0}, {40, 0}};
    OrientRazmLine(l);
    PlaceRazmText(l);
    ASSERT_EQ(Layer.Count(), 6);
    EXPECT_EQ(Layer.Items(0)->nom, ekText);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(Layer.Items(i)->nom, ekLin);
    EXPECT_EQ(Layer.Items(5)->nom, ekText);
    // Raised by the gap over the usual 2 mm.
    EXPECT_TRUE(SamePnt(static_cast<const TText *>(Layer.Items(0))->Tte.tp, {(40 - 9) / 2.0, 4}));
}

TEST_F(RazmPlaceTest, DraftingFontMeasuresAtTheSheetScale)
{
    // Takes out the fixed 3 mm per character, so that the real drafting font does the measuring.
    SetRazmTextMeasure(nullptr);
    const double full = MeasureRazmText(QStringLiteral("25"));
    EXPECT_GT(full, 0);
    // The length is given in sheet units, so doubling mstb halves it for the same text.
    DraftState().mstb = 2;
    EXPECT_NEAR(MeasureRazmText(QStringLiteral("25")), full / 2, 1e-9);
    // The scale is shared state and is put back by hand, because later measuring would otherwise
    // be halved as well.
    DraftState().mstb = 1;
    EXPECT_EQ(MeasureRazmText(QString()), 0);
}

} // namespace
