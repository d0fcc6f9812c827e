// Panels and fasteners after a read and after copies: unique panel numbers,
// consecutive fastener numbers shared by the halves of a joint, the joined
// panels of every fastener, and the old fastener groups converted.
#include "draft2d/model/geom.h"
#include "draft2d/model/typeStruct.h"

#include "LegacyFixtures.h"

#include <limits>

namespace {

constexpr int32_t NumbersInt32Max = std::numeric_limits<int32_t>::max();

class NumbersTest : public LegacyTest
{
protected:
    void TearDown() override
    {
        // Panels left in the temporary buffer would be seen by the next test, so it is emptied
        // along with the fixture.
        TempBufer().AllClear();
        LegacyTest::TearDown();
    }
    TBlockM &AddPanel(int Number, int Tip = 1, TOblBufer *Into = nullptr)
    {
        TOblBufer &l = Into ? *Into : Layer();
        // The buffer takes over the panel and Add returns its index, so the reference stays good
        // only until that buffer is cleared.
        return *static_cast<TBlockM *>(l.Items(l.Add(RectPanel(Tip, Number, 400, 600))));
    }
    static TKrepeg &AddFastener(TBlockM &B, int Number, int Tipkr, int TipIz, const QString &Name = {})
    {
        auto k = Fastener(Number);
        k->Tipkr = Tipkr;
        k->TipIz = TipIz;
        if (!Name.isEmpty())
            k->txt = Name;
        return *B.OblKrepPanel.Add(std::move(k));
    }
    // A fastener of the old layout in group G (0 corners .. 4 shelf supports).
    static TKrepeg &AddOld(TBlockM &B, int G, int Number, int TipIz, double Dlina = 30, double Diam = 8)
    {
        auto k = std::make_unique<TKrepeg>(Number, TipIz);
        k->Dlina = Dlina;
        k->Diam = Diam;
        k->tp2 = {200, 300};
        k->txt = QStringLiteral("Крепёж");
        // OblKrepOld owns the fastener; the group list gets just the plain pointer. The old layout
        // is therefore always entered in two places, and the conversion has to empty both.
        TKrepeg *raw = B.OblKrepOld.Add(std::move(k));
        // The position in this array is the group number G, which is not checked and must lie in 0
        // to 4.
        TOblKrepRef *groups[] = {&B.OblUgol1, &B.OblVint1, &B.OblSkant1, &B.OblPetli1, &B.OblPolkoder1};
        groups[G]->Add(raw);
        return *raw;
    }
    static void Circles(TKrepeg &K, std::initializer_list<OKR> C, bool InBlock = true)
    {
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
        TOblBufer *into = &K.OB;
        // By default the circles go into a block named "S" inside the fastener's drawing, not
        // straight into the drawing itself.
        if (InBlock)
            into = &AddBlock(K.OB, QStringLiteral("S"), false)->Structur;
        for (const OKR &o : C)
            AddOkr(into, TPColor{0, false}, 1, -1, o);
    }
};

TEST_F(NumbersTest, EqualPanelNumbersTakeTheNextFreeOnes)
{
    struct Case
    {
        const char *Name;
        std::vector<int32_t> Read;
        std::vector<int32_t> Expect;
        int32_t NomPa;
    };
    // The first panel with a number keeps it, and later ones continue from the highest number
    // read: in {3, 7, 3} the second 3 becomes 8, not 4. NomPa ends as the highest number in use.
    const Case cases[] = {
        {"two panels numbered 3", {3, 7, 3}, {3, 7, 8}, 8},
        {"three of one number", {2, 2, 2}, {2, 3, 4}, 4},
        {"all different", {5, 1}, {5, 1}, 5},
        // A damaged file's largest Integer: the lowest free positive numbers.
        {"past the largest Integer", {NumbersInt32Max, 1, NumbersInt32Max, NumbersInt32Max}, {NumbersInt32Max, 1, 2, 3}, NumbersInt32Max},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        std::vector<TBlockM *> ps;
        for (int32_t n : c.Read)
            ps.push_back(&AddPanel(n));
        int32_t counter = 0;
        RenumberPanelsAfterRead(Doc.get(), true, counter, 76);
        // The pointers were collected in reading order, so the check also shows which of the equal
        // panels kept its number.
        for (size_t i = 0; i < ps.size(); ++i)
            EXPECT_EQ(ps[i]->NomerPanel, c.Expect[i]) << i;
        EXPECT_EQ(Doc->NomPa, c.NomPa);
    }
}

TEST_F(NumbersTest, PanelsInBlocksAndTheTemporaryBuffer)
{
    AddPanel(3);
    TBlock *b = AddBlock(Layer(), QStringLiteral("B"), false);
    TBlockM &inBlock = AddPanel(3, 1, &b->Structur);
    TKrepeg &k = AddFastener(inBlock, 40, 2, 1);
    int32_t counter = 0;
    RenumberPanelsAfterRead(Doc.get(), true, counter, 76);
    // Panels inside a block share one numbering with those on the layer: both were 3, so the
    // second becomes 4. Its fastener 40 takes the first number after the counter's 0.
    EXPECT_EQ(inBlock.NomerPanel, 4);
    EXPECT_EQ(k.nom(), 1);
    EXPECT_EQ(counter, 1);
    // The temporary buffer only: panels keep their numbers, fasteners go on
    // from the counter.
    TBlockM &t1 = AddPanel(4, 1, &TempBufer());
    TKrepeg &tk = AddFastener(t1, 9, 2, 1);
    RenumberPanelsAfterRead(nullptr, false, counter, 76);
    // The 4 also belongs to the panel in the block, yet it stays: without a document, equal panel
    // numbers are not resolved.
    EXPECT_EQ(t1.NomerPanel, 4);
    EXPECT_EQ(tk.nom(), 2);
    // A sheet without panels keeps its fasteners' numbers and the counter.
    Layer().AllClear();
    // A value other than 0 shows both a reset and an advance. The temporary buffer still holds t1
    // with its fastener, and this call does not count that one either.
    counter = 17;
    RenumberPanelsAfterRead(Doc.get(), true, counter, 76);
    EXPECT_EQ(counter, 17);
}

TEST_F(NumbersTest, JointHalvesShareOneNumber)
{
    struct Case
    {
        const char *Name;
        std::vector<std::array<int, 3>> Fasteners;   // panel index, type, variant; all numbered 5
        std::vector<int32_t> Expect;
    };
    // To share a number, two fasteners need the same old number, the same type and different
    // variants, and a type other than 8 or 9. In the first case the third fastener is matched
    // first, with the second, and both get 1; the first is left over and gets 2.
    const Case cases[] = {
        // Each later fastener of a number goes in front of the first: the
        // last read pairs with the one before it.
        {"the two halves of a tie and a third", {{0, 2, 1}, {1, 2, -1}, {2, 2, 1}}, {2, 1, 1}},
        {"a tie", {{0, 2, 1}, {1, 2, -1}}, {1, 1}},
        {"other types never pair", {{0, 2, 1}, {1, 4, -1}}, {2, 1}},
        {"type 8 never shares", {{0, 8, 1}, {1, 8, 0}}, {2, 1}},
        {"type 9 never shares", {{0, 9, 1}, {1, 9, 2}}, {2, 1}},
        {"same variant is no partner", {{0, 2, 1}, {1, 2, 1}}, {2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        std::vector<TBlockM *> ps{&AddPanel(1), &AddPanel(2), &AddPanel(3)};
        std::vector<TKrepeg *> ks;
        for (const auto &f : c.Fasteners)
            ks.push_back(&AddFastener(*ps[size_t(f[0])], 5, f[1], f[2]));
        // The counter starts from 0 for each case, so the new numbers begin at 1.
        int32_t counter = 0;
        RenumberPanelsAfterRead(Doc.get(), true, counter, 76);
        for (size_t i = 0; i < ks.size(); ++i)
            EXPECT_EQ(ks[i]->nom(), c.Expect[i]) << i;
    }
}

TEST_F(NumbersTest, FastenerCounterNeverPassesTheLargestInteger)
{
    TBlockM &p = AddPanel(1);
    TKrepeg &a = AddFastener(p, 5, 2, 1);
    TKrepeg &b = AddFastener(p, 6, 2, 1);
    // One number is left below the limit: a takes it, and b starts again at 1 where adding one
    // would overflow. The counter stays at the limit.
    int32_t counter = NumbersInt32Max - 1;
    RenumberPanelsAfterRead(Doc.get(), true, counter, 76);
    EXPECT_EQ(a.nom(), NumbersInt32Max);
    EXPECT_EQ(b.nom(), 1);
    EXPECT_EQ(counter, NumbersInt32Max);
}

TEST_F(NumbersTest, PairsListBothPanels)
{
    TBlockM &p1 = AddPanel(1), &p2 = AddPanel(2), &p3 = AddPanel(3);
    TKrepeg &a = AddFastener(p1, 5, 2, 1);
    // The type differs from its partner's on purpose. Merging goes by the number alone, while the
    // renumbering after a read pairs equal types only.
    TKrepeg &b = AddFastener(p2, 5, 6, -1);
    TKrepeg &c = AddFastener(p3, 7, 4, 1);
    MergePanelHoles(false, Doc.get(), nullptr, 76);
    // MasP holds panel numbers, and both halves carry the full list. A fastener without a partner
    // lists just its own panel.
    EXPECT_EQ(a.MasP, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(b.MasP, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(c.MasP, (std::vector<int32_t>{3}));
    // One of the group of type 6 makes them all type 6.
    EXPECT_EQ(a.Tipkr, 6);
    EXPECT_EQ(c.Tipkr, 4);
}

TEST_F(NumbersTest, LoneBlindHolesBecomeType9)
{
    const QString blind = QStringLiteral("Отв.глухие(5мм)");
    TBlockM &p1 = AddPanel(1), &p2 = AddPanel(2);
    TKrepeg &pair1 = AddFastener(p1, 3, 2, 1, blind);
    TKrepeg &pair2 = AddFastener(p2, 3, 2, -1, blind);
    // This one is alone under its number too, but its name is not that of a blind hole, so it
    // keeps type 2. Both conditions are needed for type 9.
    TKrepeg &other = AddFastener(p1, 4, 2, 1, QStringLiteral("Евровинт"));
    TKrepeg &lone = AddFastener(p2, 8, 2, 1, blind);   // collected last
    MergePanelHoles(false, Doc.get(), nullptr, 76);
    EXPECT_EQ(pair1.Tipkr, 2);
    EXPECT_EQ(pair2.Tipkr, 2);
    EXPECT_EQ(other.Tipkr, 2);
    EXPECT_EQ(lone.Tipkr, 9);
}

TEST_F(NumbersTest, CopiesRenumberedFromOne)
{
    TBlockM &p1 = AddPanel(1, 1, &TempBufer()), &p2 = AddPanel(2, 1, &TempBufer());
    TKrepeg &a = AddFastener(p1, 7, 2, 1);
    TKrepeg &b = AddFastener(p2, 7, 2, -1);
    TKrepeg &c = AddFastener(p2, 3, 2, 1);
    TKrepeg &d = AddFastener(p1, 9, 2, 1);
    RenumberFastenersInBuffer(TempBufer());
    // New numbers follow the order of the old ones, not the order of adding: 3, 7, 9 become 1, 2,
    // 3. The two fasteners numbered 7 stay together under 2.
    EXPECT_EQ(c.nom(), 1);
    EXPECT_EQ(a.nom(), 2);
    EXPECT_EQ(b.nom(), 2);
    EXPECT_EQ(d.nom(), 3);
}

TEST_F(NumbersTest, CopiedPanelDropsFastenersWhosePartnerStaysOutside)
{
    struct Case
    {
        const char *Name;
        bool PartnerSelected;
        bool Delete;
        int Left;
        bool NotOtw;
    };
    const Case cases[] = {
        {"partner outside, deleting", false, true, 1, false},
        {"partner outside, rubber thread", false, false, 2, true},
        {"partner selected too", true, true, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        TempBufer().AllClear();
        TBlockM &p1 = AddPanel(1), &p2 = AddPanel(2);
        AddFastener(p1, 5, 2, 1);
        AddFastener(p2, 5, 2, -1);
        // jrk marks the partner's panel as selected, which means it is being copied as well.
        p2.jrk = c.PartnerSelected;
        TBlockM &copy = AddPanel(1, 1, &TempBufer());
        // The flag is set beforehand, so the last case shows that it is cleared when the partner
        // comes along, and not merely left alone.
        AddFastener(copy, 5, 2, 1).NotOtw = true;
        // Number 6 occurs nowhere on the layer. Having no partner to lose, it stays in every case.
        AddFastener(copy, 6, 2, 1);
        CleanPanelsInTempBuffer(c.Delete);
        ASSERT_EQ(copy.OblKrepPanel.Count(), c.Left);
        // Number 5 was added first, so it is at index 0 if it survived; otherwise 6 has moved up
        // and k5 is null.
        const TKrepeg *k5 = copy.OblKrepPanel.Items(0)->nom() == 5 ? copy.OblKrepPanel.Items(0) : nullptr;
        if (c.Left == 2) {
            ASSERT_TRUE(k5);
            EXPECT_EQ(k5->NotOtw, c.NotOtw);
        } else {
            EXPECT_FALSE(k5);
        }
    }
}

TEST(FastenerParams, CountPerType)
{
    // Types without a count of their own, here 0, 8 and 99, fall back to 2.
    const std::pair<int, int> cases[] = {{1, 12}, {10, 12}, {2, 4}, {4, 4},  {5, 4},  {6, 4}, {3, 3},
                                         {7, 7},  {11, 6},  {12, 1}, {13, 5}, {0, 2}, {8, 2}, {99, 2}};
    for (auto [t, n] : cases)
        EXPECT_EQ(FastenerParamCount(t), n) << t;
}

TEST_F(NumbersTest, OldGroupsConverted)
{
    // Two vertical panels 16 thick joined by fasteners numbered alike, and a
    // horizontal one.
    TBlockM &a = AddPanel(1), &b = AddPanel(2), &h = AddPanel(3, 2);
    // Each old number from 10 to 21 stands for one conversion rule. Fasteners with the same number
    // in two panels are the halves of one joint, and the depth of one half can depend on the other
    // panel.
    TKrepeg &screwEdge = AddOld(a, 1, 10, 0);
    screwEdge.tp2 = {100, 300};
    TKrepeg &screwFace = AddOld(a, 1, 11, 1, 20);
    AddOld(a, 1, 12, -1);   // a screw's half whose partner is nowhere: dropped
    TKrepeg &tie3 = AddOld(a, 1, 13, 3, 40);
    TKrepeg &tie2 = AddOld(b, 1, 13, 2, 40);
    Circles(tie2, {{{200, 300}, 4}});
    // The nail is 50 long: the hole in its own panel is as deep as the panel is thick, 16, and the
    // half in the other panel gets the remaining 50 - 16 = 34.
    TKrepeg &nail5 = AddOld(a, 1, 14, 5, 50, 4);
    TKrepeg &nail5b = AddOld(b, 1, 14, -5, 50, 4);
    nail5.tp = {0, 300, 100};
    TKrepeg &through = AddOld(a, 1, 15, 6, 16, 8);
    // A dowel gets one hole per circle, so two here. Its partner is in b, of the same panel type,
    // which gives half the length, 15. The next dowel goes into the horizontal panel h and gets
    // 10.
    TKrepeg &dowelSame = AddOld(a, 2, 16, 2, 30);
    Circles(dowelSame, {{{50, 50}, 4}, {{80, 50}, 4}});
    AddOld(b, 2, 16, -2, 30);
    TKrepeg &dowelOther = AddOld(a, 2, 17, 2, 30);
    Circles(dowelOther, {{{50, 50}, 4}});
    AddOld(h, 2, 17, -2, 30);
    // The length is given as 0 and is filled in by the conversion. Two circles lead to three
    // holes, and the first in the list is 8 wide, from the circle of radius 4.
    TKrepeg &hinge = AddOld(a, 3, 18, 1, 0);
    Circles(hinge, {{{100, 100}, 17.5}, {{100, 122}, 4}});
    // Diam is 0, so the width has to come from the drawing: the last circle has radius 2.5, hence
    // 5. Both circles together make one hole.
    TKrepeg &shelf = AddOld(a, 4, 19, 2, 10, 0);
    Circles(shelf, {{{0, 0}, 2}, {{5, 0}, 2.5}});
    TKrepeg &corner = AddOld(a, 0, 20, 1, 12);
    AddOld(a, 0, 21, 1);   // a corner fitting without its drawing: dropped
    Circles(corner, {{{10, 10}, 3}, {{30, 10}, 3}});
    corner.Param2 = 9;

    // The first argument asks for the old groups to be converted; the other tests pass false. The
    // last one is the version of the data, on which the hinge's length and the name of the through
    // hole depend.
    MergePanelHoles(true, Doc.get(), nullptr, 61);

    // The search compares addresses, so it also proves that the conversion moves the very objects
    // added above. The references to them would not survive a copy and delete.
    auto find = [](const TBlockM &B, const TKrepeg &K) {
        for (int i = 0; i < B.OblKrepPanel.Count(); ++i)
            if (B.OblKrepPanel.Items(i) == &K)
                return true;
        return false;
    };
    // Twelve fasteners were added to a, and the two that cannot be converted, 12 and 21, are gone.
    EXPECT_EQ(a.OblKrepPanel.Count(), 10);
    EXPECT_EQ(a.OblKrepOld.Count(), 0);
    EXPECT_EQ(a.OblVint1.Count(), 0);
    struct Row
    {
        const char *Name;
        const TKrepeg *K;
        int Tipkr;
        int Holes;
        bool Edge;
        double Depth, Diam;
    };
    const Row rows[] = {
        {"screw variant 0: an edge hole", &screwEdge, 2, 1, true, 30, 8},
        {"screw variant 1: a face hole", &screwFace, 2, 1, false, 20, 8},
        {"tie variant 3", &tie3, 5, 1, true, 40, 8},
        {"tie variant 2 less the other panel", &tie2, 5, 1, false, 40 - 16, 8},
        {"nail variant 5: the panel's thickness", &nail5, 6, 1, true, 16, 4},
        {"nail variant -5 from its partner", &nail5b, 6, 1, true, 50 - 16, 4},
        {"through hole", &through, 8, 1, false, 16, 8},
        {"dowels into a panel of its type", &dowelSame, 4, 2, false, 15, 8},
        {"dowels into a panel of another type", &dowelOther, 4, 1, false, 10, 8},
        {"hinge of version 61: length 12", &hinge, 10, 3, false, 4, 8},
        {"shelf support: the last circle's diameter", &shelf, 3, 1, false, 10, 5},
        {"corner fitting", &corner, 1, 2, false, 12, 6},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        // A fastener not found in a is taken to be in b, and the next line makes sure of it.
        const TBlockM &owner = find(a, *r.K) ? a : b;
        EXPECT_TRUE(find(owner, *r.K));
        EXPECT_EQ(r.K->Tipkr, r.Tipkr);
        // The number of parameters must fit the new type, not the old group the fastener came
        // from.
        EXPECT_EQ(r.K->MasCount, FastenerParamCount(r.Tipkr));
        EXPECT_EQ(r.K->MasParamKr.size(), size_t(FastenerParamCount(r.Tipkr)));
        ASSERT_EQ(r.K->MasOtw.Count(), r.Holes);
        // Only the first hole is compared with the row; the second hole of the corner fitting has
        // its own check below.
        const TpntOtw &o = r.K->MasOtw.Items(0);
        EXPECT_EQ(o.torec, r.Edge);
        EXPECT_NEAR(o.Gl, r.Depth, 1e-9);
        EXPECT_NEAR(o.diam, r.Diam, 1e-9);
        if (r.Edge) {
            // An edge hole sits in the middle of the panel's thickness: 16 / 2 = 8.
            EXPECT_NEAR(o.dx, 8, 1e-9);
        }
    }
    // The edge hole of a screw points into the panel from its nearest edge:
    // from the left edge, along x.
    EXPECT_NEAR(std::cos(screwEdge.MasOtw.Items(0).Ugolk), 1, 1e-9);
    // A through hole of version 61 is named after its diameter.
    EXPECT_EQ(through.txt, QStringLiteral("Отв.сквозные(8мм)"));
    EXPECT_TRUE(through.MasOtw.Items(0).skw);
    EXPECT_EQ(hinge.Dlina, 12);
    // The corner fitting's other circles take Param2 as their depth.
    EXPECT_NEAR(corner.MasOtw.Items(1).Gl, 9, 1e-9);
    // A tie without its drawing gets the "VGwozd" block.
    ASSERT_GT(nail5.OB.Count(), 0);
    EXPECT_EQ(nail5.OB.Items(0)->BlockName(), QStringLiteral("VGwozd"));
}

} // namespace
