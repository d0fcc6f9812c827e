// Assemblies and furniture items.
#include "LegacyFixtures.h"

#include <limits>

using AssemblyTest = LegacyTest;

// MasParam is overwritten after AddVtFurniture has made the item, so each case puts its own list
// on an otherwise valid item. Copy, both forms of Affin and LinRN must then refuse a bad list
// quietly: no exception and no new element.
TEST_F(AssemblyTest, ItemsWithoutTwoPanelNumbersMakeNothing)
{
    struct TCase
    {
        const char *Name;
        std::vector<double> Params;
        bool Made;
    };
    // The first two parameters have to convert to int. 4e9 is above the signed limit of 2147483647
    // and NaN has no integer value, so neither can serve as a panel number; the 99 in the first
    // case is a surplus third value.
    const TCase cases[] = {
        {"two numbers", {3, 4, 99}, true},
        {"one parameter", {3}, false},
        {"none", {}, false},
        {"beyond 32 bits", {3, 4e9}, false},
        {"not a number", {std::numeric_limits<double>::quiet_NaN(), 1}, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        TOblBufer out(TempLayerNumber);
        // Declared after out, so it is destroyed first and OutBufer never points at a dead buffer
        // between cases.
        TDraftValueScope<TOblBufer *> target(DraftState().OutBufer, &out);
        TVtFurniture *f = AddVtFurniture(1, 2, Layer(), 2, QStringLiteral("К"), QStringLiteral("Петля"), 7);
        f->MasParam = c.Params;
        std::unique_ptr<TElement> copy;
        EXPECT_NO_THROW(f->Copy(copy));
        EXPECT_EQ(copy != nullptr, c.Made);
        EXPECT_NO_THROW(f->Affin(true, 1, 2, 3, 1, Pnt{}, true));
        EXPECT_NO_THROW(f->Affin(false, 1, 2, 3, 1, Pnt{}, true));
        EXPECT_NO_THROW(f->LinRN(true, 1, 1));
        // For a good item the calls add one element to the layer, beside the original, and two to
        // out. For a bad one only the original remains.
        EXPECT_EQ(Layer().Count(), c.Made ? 2 : 1);
        EXPECT_EQ(out.Count(), c.Made ? 2 : 0);
        if (c.Made) {
            const auto &moved = static_cast<const TVtFurniture &>(*out.Items(0));
            EXPECT_EQ(moved.MasParam, (std::vector<double>{3, 4}));   // only the panel numbers travel
            EXPECT_EQ(moved.imjf, QStringLiteral("Петля"));
            EXPECT_EQ(moved.kolf, 2);
            // Unlike the moved items, a plain copy keeps the whole list, 99 included.
            EXPECT_EQ(static_cast<const TVtFurniture &>(*copy).MasParam, c.Params);
        }
    }
}

TEST_F(AssemblyTest, RenumberingReachesNestedItems)
{
    TOblBufer &l = Layer();
    AddVtFurniture(5, 6, l, 1, {}, {}, 1);
    TBlock *block = AddBlock(l, QStringLiteral("Б"), false);
    AddVtFurniture(6, 5, block->Structur, 1, {}, {}, 1);
    TSborkaM *a = NewSborkaM(l, QStringLiteral("Шкаф"), {}, 1, 1);
    AddVtFurniture(7, 5, a->Structur, 1, {}, {}, 1);
    // 5 becomes 50 in either position and at either kind of nesting: {5, 6} gives {50, 6} and {6,
    // 5} gives {6, 50}, while 6 and 7 stay.
    RenumberFurnitureLinks(l, 5, 50);
    auto params = [](const TElement *e) { return static_cast<const TVtFurniture *>(e)->MasParam; };
    EXPECT_EQ(params(l.Items(0)), (std::vector<double>{50, 6}));
    EXPECT_EQ(params(block->Structur.Items(0)), (std::vector<double>{6, 50}));
    EXPECT_EQ(params(a->Structur.Items(0)), (std::vector<double>{7, 50}));
}

TEST_F(AssemblyTest, MirroringAndWindowPicking)
{
    TSborkaM *a = NewSborkaM(Layer(), QStringLiteral("Шкаф"), QStringLiteral("Ш"), 10, 20);
    EXPECT_EQ(DraftState().OutBufer, &a->Structur);
    EXPECT_EQ(a->vers, 1);
    EXPECT_EQ(a->kolS, 1);
    a->Structur.Add(RectPanel(1, 1, 100, 100));
    AddLin(&a->Structur, {}, 1, 0, 0, -1, LIN{{0, 0}, {100, 0}});
    const LIN axis{{200, 0}, {200, 1}};

    TOblBufer out(TempLayerNumber);
    DraftState().OutBufer = &out;
    a->Summet(false, axis, true);
    ASSERT_EQ(out.Count(), 1);
    const auto &m = static_cast<const TSborkaM &>(*out.Items(0));
    EXPECT_EQ(m.imj, QStringLiteral("Шкаф"));
    EXPECT_EQ(m.Structur.ImjS, QStringLiteral("Шкаф"));
    EXPECT_EQ(m.Structur.Count(), 2);
    // Summet must leave the output target as it found it, or the empty out expected after the next
    // call would prove nothing.
    EXPECT_EQ(DraftState().OutBufer, &out);

    // A turned panel inside: nothing happens.
    static_cast<TBlockM *>(a->Structur.Items(0))->fiz = 0.3;
    out.AllClear();
    a->Summet(false, axis, true);
    EXPECT_EQ(out.Count(), 0);

    // Picking mode 0 needs the whole assembly inside, whatever the mode.
    bool us = true;
    // The contents span (0, 0)-(100, 100), so a window ending at 50 cuts them and one ending at
    // 101 encloses them. us enters as the opposite of the expected answer, which shows that the
    // call wrote it.
    a->Inokno(Pnt{-1, -1}, Pnt{50, 50}, 3, us);
    EXPECT_FALSE(us);
    a->Inokno(Pnt{-1, -1}, Pnt{101, 101}, 3, us);
    EXPECT_TRUE(us);
    a->DopParamSborka.SetZna(dsPickMode, Variant(2.0));
    us = true;
    a->Inokno(Pnt{-1, -1}, Pnt{101, 101}, 2, us);
    EXPECT_FALSE(us);
    a->tipl = ltConstruction;
    a->DopParamSborka.SetZna(dsPickMode, Variant(0.0));
    // us is still false here, and the same window turned it true earlier under pick mode 0, so it
    // is the construction line type that keeps the assembly from being picked.
    a->Inokno(Pnt{-1, -1}, Pnt{101, 101}, 1, us);
    EXPECT_FALSE(us);

    TVtFurniture f(1, 2, 3);
    // Starts false so that the item has to set it, even for a window of no size.
    us = false;
    f.Inokno(Pnt{}, Pnt{}, 1, us);
    EXPECT_TRUE(us);
}

TEST_F(AssemblyTest, CopyKeepsTheAssemblysData)
{
    TSborkaM a(TPColor{9, false});
    a.vers = 2;
    a.imj = QStringLiteral("Тумба");
    a.kod = QStringLiteral("Т");
    a.kolS = 3;
    a.t2 = {1, 2};
    a.t3 = {3, 4, 5};
    a.fiy = 1;
    a.NomerPozicij = 6;
    a.SetPozicij(QStringLiteral("6"));
    a.Structur.Add(RectPanel(2, 4, 10, 10));
    std::unique_ptr<TElement> e;
    a.Copy(e);
    const auto &c = static_cast<const TSborkaM &>(*e);
    EXPECT_EQ(c.ColorEl, a.ColorEl);
    EXPECT_EQ(c.vers, 2);
    EXPECT_EQ(c.imj, a.imj);
    // Only imj was set on the source, so the copy has to carry the name into its Structur as well.
    EXPECT_EQ(c.Structur.ImjS, a.imj);
    EXPECT_EQ(c.kod, a.kod);
    EXPECT_EQ(c.kolS, 3);
    EXPECT_EQ(c.t2, a.t2);
    EXPECT_EQ(c.t3, a.t3);
    EXPECT_EQ(c.fiy, 1);
    EXPECT_EQ(c.NomerPozicij, 6);
    EXPECT_EQ(c.GetPozicij(), QStringLiteral("6"));
    ASSERT_EQ(c.Structur.Count(), 1);
    EXPECT_EQ(static_cast<const TBlockM &>(*c.Structur.Items(0)).NomerPanel, 4);

    // Recolouring passes to the nested panels only.
    EXPECT_TRUE(a.NewTL_Color(1, TPColor{0x00FF00, false}));
    EXPECT_EQ(a.ColorEl, (TPColor{9, false}));
    // RectPanel draws in 0x0000FF, so this value can only come from the recolouring.
    EXPECT_EQ(a.Structur.Items(0)->ColorEl, (TPColor{0x00FF00, false}));
}
