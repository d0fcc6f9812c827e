// Annotations rescaled from an old sheet scale to the current one: texts by
// the user's answer, text block steps and pictures always, the title block
// "mebstamp" kept at its paper size about its first line's start, blocks
// visited inside, and scales that are no positive number changing nothing.
#include "draft2d/annotation/Regenerate.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Each test builds annotations in a buffer and rescales them from scale 1.0 to the fixture's 0.5,
// a factor of 0.5, then reads the stored numbers back. The current scale and the drawing flag live
// in the shared draft state, so the scopes must be in place before elements are added. A buffer
// owns what is added to it, and the tests keep bare references or pointers into it. These stay
// usable only until the buffer is cleared.
struct RescaleTest : ::testing::Test
{
    TDraftState &s = DraftState();
    TDraftValueScope<bool> Off{s.DrawOff, true};
    TDraftValueScope<double> Scale{s.mstb, 0.5};   // the sheet went from 1:1 to 1:2
    TOblBufer Layer{TempLayerNumber};
    TPColor Black{0, false};

    // Relies on the new text being the last item of the buffer. The height defaults to 5, the
    // figure the expectations start from.
    TText &Text(TOblBufer &B, const Pnt &At, double H = 5)
    {
        EXPECT_TRUE(AddText(B, Black, QString(), false, 0, H, 1, 0, 0, At, QStringLiteral("Текст")));
        return static_cast<TText &>(*B.Items(B.Count() - 1));
    }
};

} // namespace

TEST_F(RescaleTest, TextsFollowTheAnswerAndBlockStepsAlways)
{
    for (const bool yes : {true, false}) {
        // Starts each pass again from height 5 and step 8; otherwise the second pass would also
        // hold the elements already rescaled by the first.
        Layer.AllClear();
        TText &t = Text(Layer, Pnt{10, 10});
        TBlokTxt *b = AddBlokTxt(Layer, Pnt{0, 0}, Pnt{50, 0}, 8);
        TText &line = Text(b->Structur, Pnt{0, 0});
        RescaleAnnotations(Layer, false, 1.0, yes);
        EXPECT_DOUBLE_EQ(t.Tte.hsim, yes ? 2.5 : 5) << yes;
        EXPECT_DOUBLE_EQ(line.Tte.hsim, yes ? 2.5 : 5) << yes;
        // 8 * 0.5 / 1.0 = 4, whatever the answer was.
        EXPECT_DOUBLE_EQ(b->step, 4) << yes;
        // The length is measured again at the new scale.
        const double w = TextWidthMstb(QString(), false, t.Tte.txt, t.Tte.hsim, 1);
        EXPECT_NEAR(t.Tte.dlina, w, 1e-9);
        // The text starts at x = 10 and runs level, so its end point must move with the measured
        // length.
        EXPECT_NEAR(t.Tte.tk.xp, 10 + w, 1e-9);
    }
}

TEST_F(RescaleTest, TheTitleBlockKeepsItsPaperSizeAndFirstLineStart)
{
    TBlock *stamp = AddBlock(Layer, QStringLiteral("mebstamp"), false);
    ASSERT_TRUE(stamp);
    // The start of this first line, (100, 50), is the fixed point for the whole block.
    ASSERT_TRUE(AddLin(&stamp->Structur, Black, 1, 0, 0, -1, LIN{{100, 50}, {285, 50}}));
    ASSERT_TRUE(AddLin(&stamp->Structur, Black, 1, 0, 0, -1, LIN{{100, 50}, {100, 105}}));
    TText &t = Text(stamp->Structur, Pnt{110, 60});
    TBlock *other = AddBlock(Layer, QStringLiteral("Блок"), false);
    TText &inner = Text(other->Structur, Pnt{0, 0});
    RescaleAnnotations(Layer, false, 1.0, true);
    const LIN &a = static_cast<TLin &>(*stamp->Structur.Items(0)).Tli;
    const LIN &b = static_cast<TLin &>(*stamp->Structur.Items(1)).Tli;
    EXPECT_EQ(a.pl1, (Pnt{100, 50}));
    // k' = 0.5: model lengths double, paper lengths stay.
    EXPECT_DOUBLE_EQ(a.pl2.xp, 100 + 2 * 185);
    EXPECT_DOUBLE_EQ(b.pl2.yp, 50 + 2 * 55);
    // The text began 10 to the right of the fixed point, so it ends 20 to the right, at 120.
    EXPECT_DOUBLE_EQ(t.Tte.tp.xp, 100 + 2 * 10);
    EXPECT_DOUBLE_EQ(t.Tte.hsim, 5);   // heights of the title block stay
    // Other blocks are rescaled inside.
    EXPECT_DOUBLE_EQ(inner.Tte.hsim, 2.5);
}

TEST_F(RescaleTest, ScalesThatAreNoPositiveNumberChangeNothing)
{
    TText &t = Text(Layer, Pnt{10, 10});
    TBlokTxt *b = AddBlokTxt(Layer, Pnt{0, 0}, Pnt{50, 0}, 8);
    // The same two elements go through all four values, so a change made by one would still show
    // in the next.
    for (const double old : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
        RescaleAnnotations(Layer, false, old, true);
        EXPECT_DOUBLE_EQ(t.Tte.hsim, 5) << old;
        EXPECT_DOUBLE_EQ(b->step, 8) << old;
    }
    // Now the old scale is valid and the current one is zero, which must also leave the height at
    // 5.
    s.mstb = 0;
    RescaleAnnotations(Layer, false, 1.0, true);
    EXPECT_DOUBLE_EQ(t.Tte.hsim, 5);
}

TEST_F(RescaleTest, SignsOutsideTheRebuiltFamiliesAreNotTouched)
{
    for (int n : {34, 48, 49, 52}) {
        auto sign = std::make_unique<TSpecznak>(Black);
        sign->nomspc = n;
        // With a factor of 0.5, an end at (10, 10) would visibly move if the sign were rescaled.
        ASSERT_TRUE(AddLin(&sign->Structur, Black, 2, 1, 0, -1, LIN{{0, 0}, {10, 10}}));
        Layer.Add(std::move(sign));
    }
    RescaleAnnotations(Layer, false, 1.0, true);
    for (int i = 0; i < Layer.Count(); ++i) {
        const auto &sign = static_cast<TSpecznak &>(*Layer.Items(i));
        ASSERT_EQ(sign.Structur.Count(), 1);
        EXPECT_EQ(static_cast<TLin &>(*sign.Structur.Items(0)).Tli.pl2, (Pnt{10, 10})) << sign.nomspc;
    }
}

TEST_F(RescaleTest, TheSheetsLayersAreRescaledWithDrawingOff)
{
    auto doc = NewOblOkn();
    TOblBufer *layer = doc->TekView()->Items(1);
    TBlokTxt *b = AddBlokTxt(*layer, Pnt{0, 0}, Pnt{50, 0}, 8);
    // The fixture holds this flag at true; clearing it lets the last check show that the call
    // leaves the caller's value as it found it.
    s.DrawOff = false;
    RescaleSheetAnnotations(*doc, 1.0, false);
    EXPECT_DOUBLE_EQ(b->step, 4);
    EXPECT_FALSE(s.DrawOff);
}
