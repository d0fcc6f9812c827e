// Selection on a sheet without a window: window and crossing tests with the
// block rules of each mode, what is never selected, rebuilding the selection
// buffer (a highlight on a locked layer is removed, not copied), select all,
// texts and hatches, and moving the selection to a layer as one undo step in
// the layer's colour.
#include "draft2d/editor/Select.h"
#include "draft2d/model/DraftHooks.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <gtest/gtest.h>

namespace {

const TPColor Black{};

class SelectModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Doc.Activate();
        TempBufer().AllClear();
    }
    void TearDown() override { TempBufer().AllClear(); }

    TOblBufer &Layer() { return *Doc.TekBufer(); }
    static TElement &Line(TOblBufer &B, double x1, double y1, double x2, double y2)
    {
        EXPECT_TRUE(AddLin(&B, Black, 1, 0, 0, 0, LIN{{x1, y1}, {x2, y2}}));
        return *B.Items(B.Count() - 1);
    }
    static TBlock &Block(TOblBufer &B, std::initializer_list<LIN> Lines)
    {
        TBlock *b = AddBlock(B, QStringLiteral("blk%1").arg(B.Count()), false);
        for (const LIN &l : Lines)
            AddLin(&b->Structur, Black, 1, 0, 0, 0, l);
        return *b;
    }

    TDraftValueScope<bool> Off{DraftState().DrawOff, true};
    TOblOkn Doc{QString(), 1};
    const Pnt Lo{0, 0}, Hi{10, 10};
};

} // namespace

TEST_F(SelectModel, ModesAndBlocks)
{
    TOblBufer &l = Layer();
    TElement &inside = Line(l, 1, 1, 2, 2);
    TElement &crossing = Line(l, 5, 5, 15, 5);
    TElement &outside = Line(l, 20, 20, 30, 30);
    TElement &through = Line(l, -5, 3, 15, 3);   // both ends outside
    TBlock &blockIn = Block(l, {LIN{{1, 8}, {2, 9}}, LIN{{3, 8}, {4, 9}}});
    TBlock &blockCross = Block(l, {LIN{{8, 8}, {9, 9}}, LIN{{12, 12}, {13, 13}}});
    struct Case
    {
        uint8_t Mode;
        bool Inside, Crossing, Outside, Through, BlockIn, BlockCross, NestedIn, NestedOut;
    };
    const Case cases[] = {
        // Wholly inside: a block only when all of it is inside.
        {swInside, true, false, false, false, true, false, false, false},
        // A defining point inside: a block as a whole as soon as one is.
        {swCrossing, true, true, false, false, true, true, false, false},
        // Frame: a block inside as a whole, any other block entered.
        {swFrame, true, true, false, true, true, false, true, false},
        // Touching: whatever crosses the window; a block inside as a whole,
        // any other block entered.
        {swTouching, true, true, false, true, true, false, true, false},
    };
    for (const Case &c : cases) {
        SelectInWindow(Lo, Hi, c.Mode, true);
        EXPECT_EQ(inside.jrk, c.Inside) << int(c.Mode);
        EXPECT_EQ(crossing.jrk, c.Crossing) << int(c.Mode);
        EXPECT_EQ(outside.jrk, c.Outside) << int(c.Mode);
        EXPECT_EQ(through.jrk, c.Through) << int(c.Mode);
        EXPECT_EQ(blockIn.jrk, c.BlockIn) << int(c.Mode);
        EXPECT_EQ(blockCross.jrk, c.BlockCross) << int(c.Mode);
        EXPECT_EQ(blockCross.Structur.Items(0)->jrk, c.NestedIn || c.BlockCross) << int(c.Mode);
        EXPECT_EQ(blockCross.Structur.Items(1)->jrk, c.NestedOut || c.BlockCross) << int(c.Mode);
        // The whole-composite setting is back.
        EXPECT_FALSE(DraftState().SelectWhole);
        // Deselecting with the same window.
        SelectInWindow(Lo, Hi, c.Mode, false);
        EXPECT_FALSE(inside.jrk);
        UnhighlightBufer(l);
        EXPECT_FALSE(blockCross.Structur.Items(0)->jrk);
    }
}

TEST_F(SelectModel, NeverSelected)
{
    TOblBufer &l = Layer();
    TElement &groove = Line(l, 1, 1, 2, 2);
    groove.Paz = true;
    TElement &hidden = Line(l, 1, 2, 2, 3);
    hidden.TmpNotWidim = true;
    TElement &plain = Line(l, 1, 3, 2, 4);
    SelectInWindow(Lo, Hi, swCrossing, true);
    EXPECT_FALSE(groove.jrk);
    EXPECT_FALSE(hidden.jrk);
    EXPECT_TRUE(plain.jrk);
}

TEST_F(SelectModel, CollectSelectionSkipsLockedLayers)
{
    TOblBufer &open = Layer();
    TOblBufer *locked = Doc.TekView()->AddS(2, QStringLiteral("locked"), true);
    ASSERT_NE(locked, nullptr);
    locked->Dostup = false;
    Line(open, 1, 1, 2, 2).jrk = true;
    Line(open, 3, 3, 4, 4);
    TElement &lockedLine = Line(*locked, 5, 5, 6, 6);
    lockedLine.jrk = true;
    TBlock &b = Block(open, {LIN{{0, 0}, {1, 0}}});
    b.Structur.Items(0)->jrk = true;   // found inside an unselected block
    CollectSelection();
    EXPECT_EQ(TempBufer().Count(), 2);
    EXPECT_FALSE(lockedLine.jrk);
    ClearSelBufer();
    EXPECT_EQ(TempBufer().Count(), 0);
}

TEST_F(SelectModel, SelectAllTextsAndHatches)
{
    TOblBufer &l = Layer();
    TOblBufer *second = Doc.TekView()->AddS(2, QStringLiteral("L2"), true);
    TOblBufer *locked = Doc.TekView()->AddS(3, QStringLiteral("L3"), true);
    locked->Dostup = false;
    TElement &a = Line(l, 1e6, 1e6, 2e6, 2e6);
    TElement &b = Line(*second, -5, -5, 5, 5);
    TElement &c = Line(*locked, 0, 0, 1, 1);
    const uint16_t current = DraftState().TekNomSl;
    SelectAllInLayers();
    EXPECT_TRUE(a.jrk);
    EXPECT_TRUE(b.jrk);
    EXPECT_FALSE(c.jrk);
    EXPECT_EQ(DraftState().TekNomSl, current);
    UnhighlightView();
    EXPECT_FALSE(a.jrk);
    EXPECT_FALSE(b.jrk);

    TOblBufer buf(TempLayerNumber);
    ASSERT_TRUE(AddText(buf, Black, QString(), false, 0, 3.5, 1, 0, 0, {0, 0}, QStringLiteral("t")));
    TBlock *blk = AddBlock(buf, QStringLiteral("b"), false);
    ASSERT_TRUE(AddText(blk->Structur, Black, QString(), false, 0, 3.5, 1, 0, 0, {0, 5}, QStringLiteral("u")));
    AddStrih(buf, Black, 1, 3, 45);
    SelectTexts(buf, true);
    EXPECT_TRUE(buf.Items(0)->jrk);
    EXPECT_TRUE(blk->Structur.Items(0)->jrk);
    EXPECT_FALSE(buf.Items(2)->jrk);
    SelectHatches(buf);
    EXPECT_TRUE(buf.Items(2)->jrk);
    EXPECT_TRUE(buf.Items(0)->jrk);                  // a free text stays
    EXPECT_FALSE(blk->Structur.Items(0)->jrk);       // a text in a block goes
}

TEST_F(SelectModel, MoveToLayerIsOneUndoStepInTheLayersColour)
{
    TOblBufer &src = Layer();
    TOblBufer *target = Doc.TekView()->AddS(2, QStringLiteral("target"), true);
    target->Color = 0x0000FF;
    ASSERT_TRUE(AddLin(&src, TPColor{0x00FF00, true}, 1, 0, 0, 0, LIN{{0, 0}, {1, 1}}));   // by layer
    ASSERT_TRUE(AddLin(&src, TPColor{0x123456, false}, 1, 0, 0, 0, LIN{{0, 1}, {1, 2}}));  // own colour
    Line(src, 5, 5, 6, 6);   // stays
    src.Items(0)->jrk = true;
    src.Items(1)->jrk = true;
    CollectSelection();
    ASSERT_EQ(TempBufer().Count(), 2);
    TOtkat *undo = CurrentUndoList();
    const int steps = undo->Count();
    MoveSelectionToLayer(2);
    EXPECT_EQ(undo->Count(), steps + 1);
    EXPECT_EQ(src.Count(), 1);
    ASSERT_EQ(target->Count(), 2);
    EXPECT_EQ(target->Items(0)->ColorEl.Color, 0x0000FFu);
    EXPECT_TRUE(target->Items(0)->ColorEl.PoSloy);
    EXPECT_EQ(target->Items(1)->ColorEl.Color, 0x123456u);
    EXPECT_FALSE(target->Items(0)->jrk);
    EXPECT_EQ(TempBufer().Count(), 0);
    undo->Get();
    EXPECT_EQ(target->Count(), 0);
    EXPECT_EQ(src.Count(), 3);
}
