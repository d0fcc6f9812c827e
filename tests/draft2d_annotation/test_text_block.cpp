// Text blocks laid out in their frames, the start point that keeps a text's
// anchor, the width factor of a dragged end grip and the colour that follows
// a text's height.
#include "draft2d/annotation/TextBlock.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Members initialise in declaration order, so s is bound to the shared drawing state before Off
// and Scale refer to its fields. With mstb held at 1, the sizes and coordinates in the tests can
// be compared directly with the numbers passed in.
struct TextBlockTest : ::testing::Test
{
    TDraftState &s = DraftState();
    TDraftValueScope<bool> Off{s.DrawOff, true};
    TDraftValueScope<double> Scale{s.mstb, 1.0};
    TOblBufer Layer{TempLayerNumber};

    static TTextBlockStyle Style(double Height, double Step, int Align = 0)
    {
        TTextBlockStyle st;
        st.Italic = false;
        st.Height = Height;
        st.Step = Step;
        st.Napravlen = Align;
        return st;
    }
    // Each nested element is cast to TText without looking at nom, so B must hold texts and
    // nothing else. The pointers lead into the block and are good only while it lives.
    static std::vector<const TText *> Lines(const TBlokTxt &B)
    {
        std::vector<const TText *> r;
        for (int i = 0; i < B.Structur.Count(); ++i)
            r.push_back(static_cast<const TText *>(B.Structur.Items(i)));
        return r;
    }
    // The slope of 0.3 makes a shift along the line change both coordinates, so the anchor test
    // would notice an error in either of them. dlina isn't set here, which is why the tests
    // measure such a text with Width.
    static StrTxtNew Text(const char *Txt, uint8_t Align, double Height = 3.5)
    {
        StrTxtNew t;
        t.txt = QString::fromUtf8(Txt);
        t.gde_tp = Align;
        t.hsim = Height;
        t.sug = 1;
        t.Italic = false;
        t.nakstr = 0.3;
        t.tp = Pnt{10, 20};
        return t;
    }
    static double Width(const StrTxtNew &T) { return TextWidthMstb(T.FontName, T.Italic, T.txt, T.hsim, T.sug); }
};

} // namespace

TEST_F(TextBlockTest, AFramedBlockReflowsToItsFrameWithHyphens)
{
    const QStringList words{QStringLiteral("Поверхности обработать шлифованием и отполировать до зеркального блеска")};
    // The frame runs from x = 0 to x = 45 at one height. The checks below take the longest
    // permitted line, 45, from the first point and the start of the lines from the second.
    ASSERT_TRUE(LayoutTextBlock(nullptr, Layer, words, Style(5, 8), Pnt{45, 100}, Pnt{0, 100}));
    ASSERT_EQ(Layer.Count(), 1);
    auto &block = static_cast<TBlokTxt &>(*Layer.Items(0));
    EXPECT_EQ(block.nom, ekBlokTxt);
    EXPECT_DOUBLE_EQ(block.step, 8);
    const auto lines = Lines(block);
    ASSERT_GT(lines.size(), 1u);
    QString joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        const StrTxtNew &t = lines[i]->Tte;
        EXPECT_LE(t.dlina, 45 + 1e-6) << t.txt.toStdString();
        // One step down per line from the frame's start.
        EXPECT_NEAR(t.tp.xp, 0, 1e-9);
        EXPECT_NEAR(t.tp.yp, 100 - 8.0 * double(i), 1e-9);
        EXPECT_DOUBLE_EQ(t.hsim, 5);
        joined += t.txt;
    }
    // The source words hold no hyphen, so one in the joined lines can only come from a word broken
    // at a line end.
    EXPECT_TRUE(joined.contains(QLatin1Char('-'))) << joined.toStdString();

    // Frameless: the breaks stay, every line starts under Tp.
    TOblBufer other(TempLayerNumber);
    const QStringList kept{QStringLiteral("Одна строка"), QStringLiteral("и вторая")};
    // Two equal points mean there is no frame. With a step of -6 the second line lies at 5 - (-6)
    // = 11, above the first.
    ASSERT_TRUE(LayoutTextBlock(nullptr, other, kept, Style(5, -6, 2), Pnt{5, 5}, Pnt{5, 5}));
    const auto two = Lines(static_cast<TBlokTxt &>(*other.Items(0)));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]->Tte.txt, kept[0]);
    EXPECT_EQ(two[1]->Tte.txt, kept[1]);
    // Right aligned on Tp; a negative step goes upwards.
    EXPECT_NEAR(two[0]->Tte.tp.xp + two[0]->Tte.dlina, 5, 1e-9);
    EXPECT_NEAR(two[1]->Tte.tp.yp, 11, 1e-9);
}

TEST_F(TextBlockTest, AFrameNoWiderThanTheHeightAddsNothing)
{
    // The frame is 4 wide and the text 5 high, so the layout must return false and leave the layer
    // untouched.
    EXPECT_FALSE(LayoutTextBlock(nullptr, Layer, {QStringLiteral("A")}, Style(5, 8), Pnt{4, 0}, Pnt{0, 0}));
    EXPECT_EQ(Layer.Count(), 0);
}

TEST_F(TextBlockTest, NewBlocksTakeTheColourOfTheirHeight)
{
    // Entry 1 is expected for the height 7 and entry 2 for 3.5. Two clearly different colours show
    // which entry was taken.
    s.LineTypeColors[1] = TPColor{0x0000FF, false};
    s.LineTypeColors[2] = TPColor{0x00FF00, false};
    ASSERT_TRUE(LayoutTextBlock(nullptr, Layer, {QStringLiteral("A")}, Style(7, 8), Pnt{0, 0}, Pnt{0, 0}));
    ASSERT_TRUE(LayoutTextBlock(nullptr, Layer, {QStringLiteral("A")}, Style(3.5, 8), Pnt{0, 0}, Pnt{0, 0}));
    EXPECT_EQ(Layer.Items(0)->ColorEl.Color, 0x0000FFu);
    EXPECT_EQ(Layer.Items(1)->ColorEl.Color, 0x00FF00u);
    // The colour must reach the nested text as well as the block that holds it.
    EXPECT_EQ(Lines(static_cast<TBlokTxt &>(*Layer.Items(1)))[0]->ColorEl.Color, 0x00FF00u);
}

TEST_F(TextBlockTest, AnEditedTextKeepsItsAnchor)
{
    struct Case
    {
        uint8_t Align;
        double Along;   // where on the line the anchor lies (0 start, .5 middle, 1 end)
    };
    for (const Case &c : {Case{0, 0}, Case{1, 0.5}, Case{2, 1}}) {
        const StrTxtNew old = Text("Короткий", c.Align);
        StrTxtNew now = old;
        now.txt = QStringLiteral("Намного более длинный текст");
        now.tp = TextStartKeepingAnchor(old, now);
        Pnt a, b;
        // Both anchors are found the same way: from the start along the slope by a share of the
        // text's own width. For Align 1 that is half of each width, so the longer text has to
        // start further back for the two points to meet.
        PolarPnt(old.tp, a, old.nakstr, Width(old) * c.Along);
        PolarPnt(now.tp, b, now.nakstr, Width(now) * c.Along);
        EXPECT_NEAR(a.xp, b.xp, 1e-9) << int(c.Align);
        EXPECT_NEAR(a.yp, b.yp, 1e-9) << int(c.Align);
    }
    // An empty text keeps the old start.
    const StrTxtNew old = Text("Текст", 2);
    StrTxtNew empty = old;
    empty.txt.clear();
    // With Align 2 the usual shift would move the start by the whole old width, so an exact match
    // shows that an empty text skips it.
    EXPECT_EQ(TextStartKeepingAnchor(old, empty), old.tp);
}

TEST_F(TextBlockTest, TheEndGripStretchesOnlyBeyondFourFifthsOfTheHeight)
{
    StrTxtNew t = Text("Текст", 0, 5);
    t.nakstr = 0;
    // The limit is 0.8 * 5 = 4, so a grip 3.9 from the start must leave this factor alone.
    t.sug = 1.3;
    // Closer than 0.8 h: unchanged.
    EXPECT_DOUBLE_EQ(TextStretchFactor(t, Pnt{t.tp.xp + 3.9, t.tp.yp}), 1.3);
    // The width is measured at factor 1 because the result is absolute: a grip at 2 * w1 gives
    // 2.0, whatever the present 1.3.
    const double w1 = TextWidthMstb(t.FontName, t.Italic, t.txt, t.hsim, 1);
    ASSERT_GT(w1, 0);
    EXPECT_NEAR(TextStretchFactor(t, Pnt{t.tp.xp + 2 * w1, t.tp.yp}), 2.0, 1e-9);
    // A text that measures no width keeps its factor.
    StrTxtNew blank = t;
    blank.txt = QStringLiteral(" ");
    // Whether a lone space has a width depends on the font, so this check applies only where it
    // measures none. The empty text below covers the case on any font.
    if (TextWidthMstb(blank.FontName, blank.Italic, blank.txt, blank.hsim, 1) <= 0) {
        EXPECT_DOUBLE_EQ(TextStretchFactor(blank, Pnt{t.tp.xp + 50, t.tp.yp}), 1.3);
    }
    blank.txt.clear();
    EXPECT_DOUBLE_EQ(TextStretchFactor(blank, Pnt{t.tp.xp + 50, t.tp.yp}), 1.3);
}

TEST_F(TextBlockTest, ColourFollowsTheHeightAcrossFive)
{
    s.LineTypeColors[1] = TPColor{0x0000FF, false};
    s.LineTypeColors[2] = TPColor{0x00FF00, false};
    const TPColor own{0x123456, false};
    struct Case
    {
        double From, To;
        uint32_t Colour;
    };
    // The height 5 itself belongs to the lower side. So 3.5 -> 5 and 7 -> 10 stay on their side
    // and keep the own colour, while 5 -> 5.5 and 3.5 -> 7 cross upwards and take entry 1, and 7
    // -> 3.5 crosses downwards and takes entry 2.
    for (const Case &c : {Case{3.5, 7, 0x0000FF}, Case{7, 10, 0x123456}, Case{7, 3.5, 0x00FF00}, Case{3.5, 5, 0x123456},
                          Case{5, 5.5, 0x0000FF}})
        EXPECT_EQ(TextColorForHeight(own, c.From, c.To).Color, c.Colour) << c.From << " -> " << c.To;
}
