/*
 * Exercises the layer buffer: adding, moving and deleting elements, measuring their bounds,
 * counting, picking, drawing and placing the temporary buffer. An element in a layer carries a
 * link back to its buffer and index, while one in a temporary buffer keeps the link to its source.
 * Who owns a deleted element depends on the buffer and on whether an undo step is open, which the
 * tests follow by counting live lines. Drawing flags, scale and output buffer come from the shared
 * DraftState(), so several tests set them for a limited scope.
 */
#include "platform/SysUtils.h"

#include "draft2d/commands/DraftCommandHooks.h"

#include <gtest/gtest.h>

#include "DraftFixtures.h"

namespace {

using OblBuferTest = DraftModelTest;

TEST_F(OblBuferTest, AddLinksBackExceptInTemporaryBuffers)
{
    TOblBufer layer(3), temp(TempLayerNumber);
    EXPECT_EQ(layer.Add(MakeLine(0, 0, 1, 0)), 0);
    EXPECT_EQ(layer.Add(MakeLine(0, 0, 2, 0)), 1);
    EXPECT_EQ(layer.Items(1)->AdresObl, &layer);
    EXPECT_EQ(layer.Items(1)->adresEl, 1);

    temp.Wrobl(*layer.Items(1));
    EXPECT_EQ(temp.Items(0)->AdresObl, &layer);   // keeps its source
    EXPECT_EQ(temp.Items(0)->adresEl, 1);

    // An index past the end appends, so 99 becomes position 2; a negative index throws.
    layer.Insert(99, MakeLine(5, 5, 6, 6));
    EXPECT_EQ(layer.Count(), 3);
    EXPECT_EQ(LineAt(layer, 2).pl1, (Pnt{5, 5}));
    EXPECT_THROW(layer.Insert(-1, MakeLine(0, 0, 1, 1)), EListError);
    EXPECT_THROW(layer.Items(3), EListError);
    EXPECT_THROW(layer.WroblInsert(-1, *layer.Items(0)), EListError);
}

TEST_F(OblBuferTest, AddListWithoutCopyMovesInReverse)
{
    TOblBufer from(1), to(2);
    for (double x : {1.0, 2.0, 3.0})
        from.Add(MakeLine(x, 0, x, 1));
    // Without copying, elements are taken from the end: x values 1, 2, 3 arrive as 3, 2, 1. Their
    // back links are rewritten for the new buffer.
    to.AddList(from, false);
    EXPECT_EQ(from.Count(), 0);
    ASSERT_EQ(to.Count(), 3);
    EXPECT_EQ(LineAt(to, 0).xl1(), 3);
    EXPECT_EQ(LineAt(to, 2).xl1(), 1);
    EXPECT_EQ(to.Items(2)->AdresObl, &to);
    EXPECT_EQ(to.Items(2)->adresEl, 2);

    // The source grows while it is read, so the walk has to stop at the three elements present at
    // the start; otherwise it would not end.
    to.AddList(to, true);   // copies what was there, once
    EXPECT_EQ(to.Count(), 6);
}

TEST_F(OblBuferTest, DeleteHandsTheElementToItsOwner)
{
    // Compared with the count at the very end, so a line that is not freed shows up.
    const int alive = TTestLine::Alive();
    auto doc = std::make_unique<TOblOkn>(QString(), 1);
    doc->Activate();
    TOblBufer &layer = *doc->GetBufer(1);
    // The name makes this block the drawing's frame, which Delete refuses to remove and AllDelet
    // leaves in place.
    layer.Add(std::make_unique<TTestBlock>(QStringLiteral("$$$Ramka")));
    layer.Add(MakeLine(0, 0, 1, 0));
    layer.Add(MakeLine(0, 0, 2, 0));
    layer.Add(MakeLine(0, 0, 3, 0));
    // Highlighted first, so that the check of jrk after the delete shows the highlight being taken
    // off.
    layer.Zaswet(1, true);

    EXPECT_EQ(layer.Delete(0), nullptr);   // the frame stays
    EXPECT_EQ(layer.Count(), 4);

    // No open step: the caller owns it.
    std::unique_ptr<TElement> mine = layer.Delete(1);
    ASSERT_NE(mine, nullptr);
    EXPECT_FALSE(mine->jrk);
    EXPECT_EQ(layer.Count(), 3);

    // An open step takes it.
    doc->OblOtkat->Open();
    // A null result has more than one meaning: the frame was refused, the open step took the
    // element, or the temporary buffer freed it. Here the step holds it together with its former
    // index, 1.
    EXPECT_EQ(layer.Delete(1), nullptr);
    ASSERT_EQ(doc->OblOtkat->Items(0).OblOtkat.size(), 1u);
    EXPECT_EQ(doc->OblOtkat->Items(0).OblOtkat[0]->AdrP, 1);
    doc->OblOtkat->es = false;

    // The temporary buffer frees it.
    TempBufer().Add(MakeLine(0, 0, 4, 0));
    const int before = TTestLine::Alive();
    EXPECT_EQ(TempBufer().Delete(0), nullptr);
    EXPECT_EQ(TTestLine::Alive(), before - 1);

    layer.AllDelet();
    ASSERT_EQ(layer.Count(), 1);
    EXPECT_TRUE(IsRamka(layer.Items(0)));
    // A layer holding just the frame still counts as empty.
    EXPECT_TRUE(layer.PustoS());
    // The caller owns this line, so it must be released before the final count.
    mine.reset();
    doc.reset();
    EXPECT_EQ(TTestLine::Alive(), alive);
}

TEST_F(OblBuferTest, BoundsWalks)
{
    TOblBufer layer(1);
    layer.Add(MakeLine(2, 2, 2, 2));   // a point's box
    // Starting values other than zero show that Gabarit writes zeros when it finds no extent.
    Pnt p1{9, 9}, p2{9, 9};
    layer.Gabarit(p1, p2);
    EXPECT_EQ(p1, Pnt{});
    EXPECT_EQ(p2, Pnt{});

    layer.Add(MakeLine(1, 5, 3, 2));
    layer.Add(MakeLine(-50, -50, 50, 50, ltConstruction));
    auto hidden = MakeLine(-9, -9, 90, 90);
    hidden->TmpNotWidim = true;
    layer.Add(std::move(hidden));
    DraftState().mstb = 2;
    layer.Gabarit(p1, p2);
    // The line from (1,5) to (3,2) spans (1,2) to (3,5), and Gabarit multiplies that by the scale
    // 2. The construction line and the hidden line are passed over; either would widen the box.
    // GabaritM gives the same box without the scale.
    EXPECT_EQ(p1, (Pnt{2, 4}));
    EXPECT_EQ(p2, (Pnt{6, 10}));
    layer.GabaritM(p1, p2);
    EXPECT_EQ(p1, (Pnt{1, 2}));
    EXPECT_EQ(p2, (Pnt{3, 5}));

    TOblBufer thin(2);
    thin.Add(MakeLine(0, 0, 1, 1, 2));
    // The thin line is not counted, so the inverted starting box comes back: its minimum lies
    // above its maximum, and a caller must expect that.
    thin.GabaritG(p1, p2);
    EXPECT_EQ(p1, (Pnt{1e11, 1e11}));
    EXPECT_EQ(p2, (Pnt{-1e11, -1e11}));
    Pnt l, r, lo, hi;
    thin.MinMaxPnt(l, r, lo, hi);   // any line type
    EXPECT_EQ(l, (Pnt{0, 0}));
    EXPECT_EQ(hi, (Pnt{1, 1}));
}

TEST_F(OblBuferTest, PointOnTheSameAxis)
{
    TOblBufer layer(1);
    layer.Add(MakeLine(10, 20, 10, 8));
    layer.Add(MakeLine(4, 5, 30, 7, 2));   // thin lines are passed over
    const struct
    {
        Pnt P;
        bool Pox;
        // With Pox true the x values must agree, otherwise the y values. From (10,5) the end
        // (10,8) is nearer than (10,20). Without a match the point itself is returned, as for
        // (0,5), which would have met the thin line's end (4,5).
        Pnt Expected;
    } cases[] = {{{10, 5}, true, {10, 8}}, {{11, 5}, true, {11, 5}}, {{0, 5}, false, {0, 5}}, {{0, 20}, false, {10, 20}}};
    for (const auto &c : cases) {
        Pnt got;
        layer.GetPntXY(c.P, got, c.Pox);
        EXPECT_EQ(got, c.Expected) << c.P.xp << " " << c.P.yp;
    }
}

TEST_F(OblBuferTest, CountsAndKinds)
{
    TOblBufer layer(1);
    layer.Add(MakeLine(0, 0, 1, 1));
    layer.Add(std::make_unique<TTestBlock>(QStringLiteral("b")));
    static_cast<TTestBlock *>(layer.Items(1))->NestedBufer()->Add(MakeLine(0, 0, 2, 2));
    const TCountElems c = layer.CountElems();
    // The count goes into blocks: one line in the layer and one nested in the block make 2, and
    // the block itself adds 1. Slots are numbered from 0, kinds from 1.
    EXPECT_EQ(c[ekLin - 1], 2);
    EXPECT_EQ(c[ekBlock - 1], 1);
    EXPECT_EQ(SumCountElems(c, MakeElemKinds({ekLin, ekBlock})), 3);
    EXPECT_TRUE(layer.IsDrawing());
    EXPECT_FALSE(layer.IsModel());

    // Kind 41 has no slot in the counts, so it is answered with an exception.
    layer.Add(std::make_unique<TElement>(41, TPColor{}, 1, 0, 0, 0));
    EXPECT_THROW(layer.CountElems(), ERangeError);
}

TEST_F(OblBuferTest, PickedListTogglesElements)
{
    TOblBufer layer(1);
    layer.Add(MakeLine(0, 0, 1, 1));
    TElement *e = layer.Items(0);
    TOblPrimitiv sel(0);
    Primitiv lod;
    lod.OblAdres = &layer;
    lod.adres = 0;
    sel.AddS(e, lod);
    // jrk_swet tells AddS that the element is already picked: true takes it out of the list, false
    // puts it in.
    lod.jrk_swet = true;
    sel.AddS(e, lod);
    EXPECT_EQ(sel.Count(), 0);
    lod.jrk_swet = false;
    sel.AddS(e, lod);
    EXPECT_EQ(sel.Elements(0), e);

    TOblPrimitiv records(1);
    records.Add(lod);
    // The empty record at the front moves lod to index 1.
    records.Insert(0, Primitiv());
    EXPECT_EQ(records.FindEl(lod), 1);
    records.Del(lod);
    EXPECT_EQ(records.FindEl(lod), -1);
    EXPECT_THROW(records.Insert(-1, lod), EListError);
}

TEST_F(OblBuferTest, DrawingGoesToTheTargetUnlessOff)
{
    TDraftHooksScope hooks(&DraftCommandHooks());
    TImageTarget target(20, 20);
    TOblBufer layer(1);
    {
        // Inserting, drawing and highlighting all happen with drawing off; the scope then restores
        // the flag, and the next insert paints at once.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        layer.Insert(0, MakeLine(2, 2, 18, 18));
        layer.Draw();
        layer.Zaswet(0, true);
    }
    EXPECT_FALSE(DraftState().DrawOff);
    EXPECT_TRUE(target.Blank());
    layer.Insert(0, MakeLine(2, 18, 18, 2));
    EXPECT_FALSE(target.Blank());
}

TEST_F(OblBuferTest, PlacedTempBufferUndoesAtOnce)
{
    auto doc = std::make_unique<TOblOkn>(QString(), 1);
    doc->Activate();
    TOblBufer &layer = *doc->GetBufer(1);
    layer.Add(MakeLine(0, 0, 1, 0));
    TempBufer().Wrobl(*layer.Items(0));
    TempBufer().Wrobl(*layer.Items(0));

    PlaceTempBufer({10, 10}, {0, 0}, true, 0, 2, true, nullptr);
    ASSERT_EQ(layer.Count(), 3);
    // The end (1,0) is scaled by 2 to (2,0) and moved by (10,10) to (12,10). The temporary buffer
    // keeps its two lines, so it can be placed again below.
    EXPECT_EQ(LineAt(layer, 2).pl2, (Pnt{12, 10}));
    EXPECT_FALSE(DraftState().PlacingFragment);

    TOblBufer out(TempLayerNumber);
    {
        // While OutBufer is set, the placed elements go there even though a layer is passed; the
        // layer stays at 3.
        TDraftValueScope<TOblBufer *> to(DraftState().OutBufer, &out);
        PlaceTempBufer({0, 0}, {0, 0}, false, 0, 1, true, &layer);
    }
    EXPECT_EQ(out.Count(), 2);
    EXPECT_EQ(OutBufer(), nullptr);

    doc->OblOtkat->CountOtkat = 7;
    TransformTempBufer({5, 0}, {0, 0}, true, 0, 1);
    EXPECT_EQ(layer.Count(), 5);
    // One undo takes back both lines of the transform, from 5 to 3, and leaves those placed
    // earlier.
    doc->OblOtkat->Get();
    EXPECT_EQ(layer.Count(), 3);
    EXPECT_EQ(doc->OblVozwrat->Count(), 2);
}

} // namespace
