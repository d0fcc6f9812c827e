/*
 * Checks undo and redo on one layer that starts with five vertical lines at x = 0 to 4, so a
 * line's x tells where it first stood. The undo and redo lists are both TOtkat objects: Get on the
 * undo list takes back its newest work and fills the redo list, and Verni on the redo list applies
 * it again and refills the undo list. The tests follow the layer's order, the step counts and the
 * number of live lines through these moves.
 */
#include <gtest/gtest.h>

#include "DraftFixtures.h"

namespace {

class OtkatTest : public DraftModelTest
{
protected:
    void SetUp() override
    {
        Doc = std::make_unique<TOblOkn>(QString(), 1);
        Doc->Activate();
        Layer = Doc->GetBufer(1);
        for (int i = 0; i < 5; ++i)
            Layer->Add(MakeLine(i, 0, i, 1));
    }
    void TearDown() override
    {
        // A test may have reset Doc already; a second reset does nothing.
        Doc.reset();
        DraftModelTest::TearDown();
    }
    // Gives the start x of each line in layer order, so one comparison checks both which lines are
    // there and where they stand.
    std::vector<double> Xs() const
    {
        std::vector<double> xs;
        for (int i = 0; i < Layer->Count(); ++i)
            xs.push_back(LineAt(*Layer, i).xl1());
        return xs;
    }

    std::unique_ptr<TOblOkn> Doc;
    // Not owned here: it comes from Doc and must not be used once Doc is reset.
    TOblBufer *Layer = nullptr;
};

TEST_F(OtkatTest, UndoAndRedoOfAnAddition)
{
    TOtkat &undo = *Doc->OblOtkat, &redo = *Doc->OblVozwrat;
    for (double x : {10.0, 11.0, 12.0})
        Layer->Add(MakeLine(x, 0, x, 1));
    // The range is zero-based and includes both ends: 5 to 7 covers the three lines just added
    // after the original five.
    undo.Add(5, 7, Layer);
    EXPECT_FALSE(undo.es);

    undo.Get();
    EXPECT_EQ(Xs(), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(undo.Count(), 0);
    ASSERT_EQ(redo.Count(), 1);
    ASSERT_EQ(redo.Items(0).OblOtkat.size(), 3u);
    for (const auto &r : redo.Items(0).OblOtkat)
        EXPECT_EQ(r->AdrP, 5);

    redo.Verni();
    EXPECT_EQ(Xs(), (std::vector<double>{0, 1, 2, 3, 4, 10, 11, 12}));
    EXPECT_EQ(redo.Count(), 0);
    EXPECT_EQ(undo.Count(), 3);   // one per line put back
}

TEST_F(OtkatTest, DeletionUndoesInPlace)
{
    TOtkat &undo = *Doc->OblOtkat;
    undo.Open();
    // The higher place goes first, so the second index is not shifted: 0 1 2 3 4 becomes 0 1 2 4,
    // then 0 2 4.
    Layer->Delete(3);
    Layer->Delete(1);
    undo.SetAdres(-1, -1, nullptr);
    EXPECT_EQ(Xs(), (std::vector<double>{0, 2, 4}));
    undo.Get();
    EXPECT_EQ(Xs(), (std::vector<double>{0, 1, 2, 3, 4}));
    // One redo step per deletion, the later place first.
    Doc->OblVozwrat->Verni();
    EXPECT_EQ(Xs(), (std::vector<double>{0, 1, 2, 4}));
    Doc->OblVozwrat->Verni();
    EXPECT_EQ(Xs(), (std::vector<double>{0, 2, 4}));
}

TEST_F(OtkatTest, GroupsUndoTogether)
{
    TOtkat &undo = *Doc->OblOtkat;
    const int stamps[] = {3, 4, 4};
    for (int s : stamps) {
        Layer->Add(MakeLine(20 + s, 0, 0, 0));
        undo.CountOtkat = s;
        undo.Add(Layer->Count() - 1, Layer->Count() - 1, Layer);
        undo.AddCount();
    }
    // The two steps stamped 4 go in one call, taking the layer from 8 lines to 6 and leaving the
    // step stamped 3.
    undo.Get();
    EXPECT_EQ(undo.Count(), 1);
    EXPECT_EQ(Layer->Count(), 6);

    // Stamp 0 never groups.
    undo.CountOtkat = 0;
    undo.AddCount();
    Layer->Add(MakeLine(30, 0, 0, 0));
    undo.Add(6, 6, Layer);
    undo.AddCount();
    undo.Get();
    EXPECT_EQ(undo.Count(), 1);
    EXPECT_EQ(undo.CountOtkat, 0);
}

TEST_F(OtkatTest, DroppedStepsFreeTheirElements)
{
    const int alive = TTestLine::Alive();
    TOtkat &undo = *Doc->OblOtkat, &redo = *Doc->OblVozwrat;
    undo.Add(3, 4, Layer);
    undo.Get();   // lines 3 and 4 now held by the redo step
    EXPECT_EQ(TTestLine::Alive(), alive);
    EXPECT_EQ(redo.Count(), 1);

    undo.Open();   // a new edit drops the redo step with its lines
    EXPECT_EQ(redo.Count(), 0);
    EXPECT_EQ(TTestLine::Alive(), alive - 2);

    // Steps opened by a redo keep the redo list.
    undo.es = false;
    undo.Add(0, 0, Layer);
    undo.Add(1, 1, Layer);
    undo.Get();
    undo.Get();
    redo.Verni();
    EXPECT_EQ(redo.Count(), 1);

    Layer->Delete(0);   // nothing open: back to the caller, freed here
    undo.Open();
    Layer->Delete(0);
    Doc.reset();        // its steps' lines go with it
    // Two lines went with the first dropped redo step, one with the unrecorded deletion, one with
    // the redo step dropped by the second Open, and one with Doc.
    EXPECT_EQ(TTestLine::Alive(), alive - 5);
}

TEST_F(OtkatTest, RecordedCopiesBeforeAChange)
{
    TOtkat &undo = *Doc->OblOtkat;
    undo.DelElOblC();   // nothing recorded: nothing happens
    undo.Open();
    undo.AddElOblC(Layer, 2, *Layer->Items(2), true);
    static_cast<TTestLine *>(Layer->Items(2))->Geom.xl1() = 99;
    // The place is already recorded in this step, so the first copy is kept and undo goes back to
    // x = 2, not 99.
    undo.AddElOblC(Layer, 2, *Layer->Items(2), true);
    ASSERT_EQ(undo.Items(0).OblOtkat.size(), 1u);
    undo.es = false;

    undo.Get();   // the copy replaces the changed line
    EXPECT_EQ(Xs(), (std::vector<double>{0, 1, 2, 3, 4}));
    Doc->OblVozwrat->Verni();
    EXPECT_EQ(Xs(), (std::vector<double>{0, 1, 99, 3, 4}));

    // Emptying the list first makes the step opened next Items(0), which the last check reads.
    undo.ClearO(nullptr, true);
    undo.Open();
    undo.AddElOblC(Layer, 2, *Layer->Items(2), true);
    static_cast<TTestLine *>(Layer->Items(2))->Geom.xl1() = 50;
    undo.DelElOblC();   // the edit cancels itself
    EXPECT_EQ(Xs(), (std::vector<double>{0, 1, 99, 3, 4}));
    EXPECT_TRUE(undo.Items(0).OblOtkat.empty());
}

TEST_F(OtkatTest, UndoRestoresTheScaleOfTheStep)
{
    DraftState().mstb = 4;
    Doc->OblOtkat->Add(4, 4, Layer);
    DraftState().mstb = 2;
    Doc->OblOtkat->Get();
    EXPECT_EQ(DraftState().mstb, 2);
    EXPECT_EQ(Doc->OblVozwrat->Items(0).nmstb, 4);
}

} // namespace
