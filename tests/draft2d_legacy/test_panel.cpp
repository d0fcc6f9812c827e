// The panel's data, types, extra parameters, copies and deletes, its
// fasteners, holes, facings and grooves.
#include "LegacyFixtures.h"

#include <cmath>
#include <numbers>

using PanelTest = LegacyTest;

// Runs one table of types through the free functions and a new panel, so that a type's basic type,
// view, contour buffer and default name are checked to agree. The types above 6 fold back onto the
// basic ones: 7 gives 3, 8 gives 2 and 9 gives 1.
TEST_F(PanelTest, TypesViewsAndDefaults)
{
    struct TCase
    {
        int Tip, Basic, View;
        // A pointer to member, because the expected buffer belongs to the panel made inside the
        // loop; b.*c.Contour resolves the row to an address in that very panel.
        TOblBufer TBlockM::*Contour;   // null: none
        const char *Name;
    };
    // The rows for 0 and 10 are types without a contour: they keep their own number as basic type,
    // fall to view 0 and have an empty default name.
    const TCase cases[] = {
        {1, 1, 1, &TBlockM::WorkObl1, "Вертикальная"},   {2, 2, 2, &TBlockM::WorkObl2, "Горизонтальная"},
        {3, 3, 0, &TBlockM::WorkObl0, "Фронтальная"},    {7, 3, 0, &TBlockM::WorkObl0, "Гнутая"},
        {8, 2, 2, &TBlockM::WorkObl2, "Гнутая"},          {9, 1, 1, &TBlockM::WorkObl1, "Гнутая"},
        {0, 0, 0, nullptr, ""},                           {10, 10, 0, nullptr, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Tip);
        TBlockM b(c.Tip, TPColor{5, true});
        EXPECT_EQ(GetTipB(c.Tip), c.Basic);
        EXPECT_EQ(ViewOfTip(c.Tip), c.View);
        EXPECT_EQ(DefaultPanelName(c.Tip), QString::fromUtf8(c.Name));
        EXPECT_EQ(b.KonturPaneli(), c.Contour ? &(b.*c.Contour) : nullptr);
        // A buffer outside the panel serves as the starting value. Dai_KonturPaneli redirects the
        // pointer for types with a contour and must leave it alone otherwise, so obl still equals
        // &other for 0 and 10.
        TOblBufer other(TempLayerNumber);
        TOblBufer *obl = &other;
        b.Dai_KonturPaneli(obl);
        EXPECT_EQ(obl, c.Contour ? &(b.*c.Contour) : &other);
        // The orientation goes by the type itself, not by its basic type: 8 has basic type 2 and
        // still starts with H.
        EXPECT_EQ(b.GetOrient(), c.Tip == 2 ? QStringLiteral("W") : QStringLiteral("H"));
        EXPECT_EQ(GetG(c.Tip), c.Tip > 6);
        EXPECT_EQ(b.nom, ekBlockM);
        EXPECT_EQ(b.NomPlastika, -1);
        EXPECT_EQ(b.CountVidim, -1);
        // Checked apart from the field, since the getter depends on the panel's extra parameters:
        // with those cleared it gives 0, as PositionAndExtraParameters shows.
        EXPECT_EQ(b.GetCountVidim(), -1);
    }
}

// View 0 takes (z, y), view 1 (x, y) and view 2 (z, -x), so the point (1, 2, 3) becomes (3, 2),
// (1, 2) and (3, -1). A view number outside 0 to 2 gives the default point instead of failing.
TEST_F(PanelTest, ViewProjectionsAndRotation)
{
    const Pnt3 p{1, 2, 3};
    EXPECT_EQ(ProjectPnt3(0, p), (Pnt{3, 2}));
    EXPECT_EQ(ProjectPnt3(1, p), (Pnt{1, 2}));
    EXPECT_EQ(ProjectPnt3(2, p), (Pnt{3, -1}));
    EXPECT_EQ(ProjectPnt3(5, p), (Pnt{}));
    for (int v = 0; v < 3; ++v) {
        // Starts with values different from p, so the comparison fails unless UnprojectPnt writes
        // both coordinates that the view shows. The coordinate along the line of sight cannot be
        // recovered and is not compared.
        Pnt3 q{7, 8, 9};
        UnprojectPnt(v, ProjectPnt3(v, p), q);
        EXPECT_EQ(ProjectPnt3(v, q), ProjectPnt3(v, p));
    }

    TBlockM b(1, {});
    EXPECT_FALSE(b.EsPoworot());
    // A half turn about y separates the two questions: EsPoworot already counts it as a turn,
    // while NotPoworot3D still holds and gives way only at the 0.5 about x.
    b.fiy = std::numbers::pi;
    EXPECT_TRUE(b.EsPoworot());
    EXPECT_TRUE(b.NotPoworot3D());
    b.fix = 0.5;
    EXPECT_FALSE(b.NotPoworot3D());

    // The engine's point comes back with x and z exchanged; coordinates
    // beyond 1e20 are 0. The depth counts from the other face for a
    // vertical panel whose front is not the first face.
    b.Z = 16;
    // The middle coordinate exceeds the limit on purpose: (1, 2e21, 3) must come back as (3, 0,
    // 1).
    Hooks.DrawingPoint = Pnt3{1, 2e21, 3};
    EXPECT_EQ(b.GetTp3(Pnt{5, 6}), (Pnt3{3, 0, 1}));
    // Drops what GetTp3 recorded, so that the list below holds the two GetTp31 calls alone.
    Hooks.Calls.clear();
    b.GetTp31(Pnt{}, 4);
    b.tsperedi = true;
    b.GetTp31(Pnt{}, 4);
    // With Z = 16 and a depth of 4, the first call counts from the other face, 16 - 4 = 12; once
    // tsperedi is set the 4 is passed on as it is.
    EXPECT_EQ(Hooks.Calls, (QStringList{"DrawingPoint 12", "DrawingPoint 4"}));
}

TEST_F(PanelTest, PositionAndExtraParameters)
{
    TBlockM b(3, {});
    b.NomerPozicij = 4;
    // Surrounding blanks are trimmed, and a real position leaves NomerPozicij as it was.
    b.SetPozicij(QStringLiteral(" 12 "));
    EXPECT_EQ(b.GetPozicij(), QStringLiteral("12"));
    EXPECT_EQ(b.NomerPozicij, 4);
    b.SetCountVidim(3);
    EXPECT_EQ(b.CountVidim, 3);
    EXPECT_EQ(b.GetCountVidim(), 3);
    // "0" and an empty string both mean no position: the text, NomerPozicij and the visible count
    // are reset together. The values are set again in each pass because the pass before has just
    // cleared them.
    for (const QString &empty : {QStringLiteral("0"), QString()}) {
        b.NomerPozicij = 4;
        b.SetCountVidim(3);
        b.SetPozicij(empty);
        EXPECT_EQ(b.GetPozicij(), QString());
        EXPECT_EQ(b.NomerPozicij, 0);
        EXPECT_EQ(b.CountVidim, -1);
        EXPECT_EQ(b.GetCountVidim(), -1);
    }
    b.SetTipPanelShkaf(6);
    EXPECT_EQ(b.GetTipPanelShkaf(), 6);

    // The assembly's empty position shows one, the panel's none.
    TSborkaM a({});
    a.SetCountVidim(5);
    a.SetPozicij(QStringLiteral("0"));
    EXPECT_EQ(a.CountVidim, 1);
    EXPECT_EQ(a.GetCountVidim(), 1);
    // Unlike SetPozicij with "0", which leaves an assembly with a count of 1, SbrosPozicij takes
    // the count to -1.
    a.SbrosPozicij();
    EXPECT_EQ(a.GetCountVidim(), -1);

    // Writes to missing items are ignored; reads give nothing.
    TBlockM bare(1, {});
    // Empties the parameter list that SetOrient and the getters work on. The count then reads 0,
    // which differs from the -1 that a new panel stores.
    bare.DopParamPanel.AllClear();
    bare.SetOrient(QStringLiteral("W"));
    EXPECT_EQ(bare.GetOrient(), QString());
    EXPECT_EQ(bare.GetCountVidim(), 0);
}

TEST_F(PanelTest, RectangleContourOfTheBasicType)
{
    for (int tip : {1, 2, 3}) {
        SCOPED_TRACE(tip);
        TBlockM b(tip, {});
        b.p = {10, 20, 30};
        b.X = 100;
        b.Y = 50;
        // A line left in the frontal buffer beforehand. MakeRectKontur must clear WorkObl0 even
        // when the rectangle goes to another buffer, hence the count of 0 for types 1 and 2, and 4
        // rather than 5 for type 3.
        b.WorkObl0.Wrobl(TLin({}, 1, 0, 0, -1, LIN{{0, 0}, {1, 1}}));
        b.MakeRectKontur(0xABCDEF, false);
        const TOblBufer &k = *b.KonturPaneli();
        ASSERT_EQ(k.Count(), 4);
        EXPECT_EQ(k.Items(0)->ColorEl, (TPColor{0xABCDEF, false}));
        Pnt lo, hi;
        k.GabaritM(lo, hi);
        // The base point as the type's own view shows it. From (10, 20, 30) type 1 gives (10, 20)
        // to (110, 70) and type 3 gives (30, 20) to (130, 70). Type 2 is drawn downwards from its
        // base point, (30, -60) to (130, -10), because view 2 negates x.
        const Pnt q = ProjectPnt3(ViewOfTip(tip), b.p);
        EXPECT_EQ(lo, (tip == 2 ? Pnt{q.xp, q.yp - 50} : q));
        EXPECT_EQ(hi, (tip == 2 ? Pnt{q.xp + 100, q.yp} : Pnt{q.xp + 100, q.yp + 50}));
        EXPECT_EQ(b.WorkObl0.Count(), tip == 3 ? 4 : 0);
        Pnt g1, g2;
        b.Gabarit(g1, g2);   // no picture yet: the contour's extent
        EXPECT_EQ(g1, lo);
        double h, w;
        // The height comes first among the out arguments: h receives Y and w receives X.
        b.Dai_HW(h, w);
        EXPECT_EQ(h, 50);
        EXPECT_EQ(w, 100);
    }
}

TEST_F(PanelTest, ATurnedPanelIsCaughtOnlyWhole)
{
    auto b = RectPanel(1, 1, 100, 100);
    // Fills the picture straight from the contour, so the window has a 100 by 100 outline to be
    // tested against.
    b->Structur.CopyObl(b->WorkObl1);
    bool us = false;
    b->Inokno(Pnt{-10, -10}, Pnt{50, 50}, 3, us);   // crossing
    EXPECT_TRUE(us);
    b->fiz = 0.5;
    b->Inokno(Pnt{-10, -10}, Pnt{50, 50}, 3, us);
    EXPECT_FALSE(us);
    // Setting fiz changed how the panel is caught, not its picture: Structur was not rebuilt, so a
    // window up to 110 still encloses the outline from 0 to 100.
    b->Inokno(Pnt{-10, -10}, Pnt{110, 110}, 3, us);
    EXPECT_TRUE(us);
    EXPECT_FALSE(DraftState().SelectWhole);   // put back
}

TEST_F(PanelTest, CopyIsIndependentOfItsSource)
{
    auto src = RectPanel(1, 11, 400, 600);
    src->imjpaneli = QStringLiteral("Полка");
    src->ParamM.AddNew(QStringLiteral("ЛДСП"), QStringLiteral("К"), 16, 0, 1);
    src->p = {1, 2, 3};
    src->fiz = 0.5;
    src->Par4 = 4;
    src->Rkr1 = 5;
    src->edtP = true;
    src->SetPozicij(QStringLiteral("7"));
    src->NomerPozicij = 7;
    src->Nompaket = 9;   // not copied
    TKrepeg *k = src->OblKrepPanel.Add(Fastener(3, 2));
    k->MasP = {11, 12};
    k->jrk = true;
    src->MakeOtwBody(*k, 0);
    src->OblRasklad.Add(std::make_unique<TKrepeg>(1, 0));
    src->OblPaz.Add(std::make_unique<TPazPanel>())->Filenka = 2;
    src->AddPlastik(true, src->ParamM.Items(0));
    src->Structur.Wrobl(TLin({}, 1, 0, 0, -1, LIN{{0, 0}, {1, 0}}));

    std::unique_ptr<TBlockM> c = src->CopyPanel();
    src.reset();   // nothing of the copy may point into its source
    EXPECT_EQ(c->imjpaneli, QStringLiteral("Полка"));
    EXPECT_EQ(c->NomerPanel, 11);
    EXPECT_EQ(c->p, (Pnt3{1, 2, 3}));
    EXPECT_EQ(c->fiz, 0.5);
    EXPECT_EQ(c->Par4, 4);
    EXPECT_EQ(c->Rkr1, 5);
    EXPECT_TRUE(c->edtP);
    EXPECT_EQ(c->GetPozicij(), QStringLiteral("7"));
    EXPECT_EQ(c->NomerPozicij, 7);
    EXPECT_EQ(c->Nompaket, 0);
    EXPECT_EQ(c->WorkObl1.Count(), 4);
    EXPECT_EQ(c->ParamM.Count(), 1);
    ASSERT_EQ(c->OblKrepPanel.Count(), 1);
    // Not everything travels with a copy: the highlight jrk, Nompaket and the groove's Filenka
    // were set in the source and must come back at their defaults, while the hole and facing
    // bodies must exist again in the copy.
    const TKrepeg &ck = *c->OblKrepPanel.Items(0);
    EXPECT_EQ(ck.nom(), 3);
    EXPECT_FALSE(ck.jrk);
    EXPECT_EQ(ck.MasP, (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(ck.MasOtw.Count(), 2);
    EXPECT_NE(ck.HoleBody(0), nullptr);
    EXPECT_EQ(c->OblRasklad.Count(), 1);
    ASSERT_EQ(c->OblPaz.Count(), 1);
    EXPECT_EQ(c->OblPaz.Items(0)->Filenka, 0);
    ASSERT_EQ(c->OblPlastik.Count(), 1);
    EXPECT_NE(c->OblPlastik.Items(0)->MBP, nullptr);
    EXPECT_EQ(c->Structur.Count(), 1);
}

TEST_F(PanelTest, DeletingAPanelTakesSharedFastenersOnlyWhileTheUserDeletes)
{
    // Panel n owns fastener 20 + n; panels 1 and 2 also share number 10, and panel 3 has 50 as a
    // control that no deletion may touch. The layer is cleared first, so pointers taken before a
    // build are dead after it.
    auto build = [&] {
        Layer().AllClear();
        for (int n : {1, 2, 3}) {
            auto b = RectPanel(1, n, 100, 100);
            b->OblKrepPanel.Add(Fastener(n == 3 ? 50 : 10));   // panels 1 and 2 share fastener 10
            b->OblKrepPanel.Add(Fastener(20 + n));
            Layer().Add(std::move(b));
        }
    };
    // Looks the panel up anew at each use, because build replaces the panels.
    auto panel = [&](int i) { return static_cast<TBlockM *>(Layer().Items(i)); };

    build();
    panel(0)->Delete();
    EXPECT_EQ(panel(1)->OblKrepPanel.Count(), 2);   // an internal delete

    build();
    {
        // Marks the deletion as the user's for this block only; the earlier Delete ran without the
        // flag and left panel 2 with both fasteners.
        TDraftValueScope<bool> user(DraftState().DeletePanelFasteners, true);
        Hooks.Calls.clear();
        panel(0)->Delete();
    }
    ASSERT_EQ(panel(1)->OblKrepPanel.Count(), 1);
    // Number 22 is 20 + 2, so index 1 still holds panel 2 after the deletion at index 0, and it
    // lost the shared 10 rather than its own fastener.
    EXPECT_EQ(panel(1)->OblKrepPanel.Items(0)->nom(), 22);
    EXPECT_EQ(panel(2)->OblKrepPanel.Count(), 2);
    // The panel that lost a fastener is redrawn; panel 3, which shares nothing, is not.
    EXPECT_EQ(Hooks.Calls, QStringList{"NewDraw 2"});

    // DelKrep: the shared ones go from the others unless kept, then all own.
    build();
    {
        TDraftValueScope<bool> keep(DraftState().SkipFastenerDelete, true);
        panel(0)->DelKrep();
    }
    EXPECT_EQ(panel(0)->OblKrepPanel.Count(), 0);
    EXPECT_EQ(panel(1)->OblKrepPanel.Count(), 2);
    build();
    // AllClear takes the shared fastener from panel 2 as well, without the user's flag being set,
    // and empties the contour.
    panel(0)->AllClear();
    EXPECT_EQ(panel(1)->OblKrepPanel.Count(), 1);
    EXPECT_EQ(panel(0)->WorkObl1.Count(), 0);
}

TEST_F(PanelTest, FastenerListsOwnOrOnlyReferToTheirItems)
{
    TOblKrep list;
    list.Add(Fastener(1));
    list.Add(Fastener(2));
    {
        TDraftValueScope<bool> noFree(DraftState().NoFreeOnDelete, true);
        // While NoFreeOnDelete is set, Delete passes ownership to the caller instead of destroying
        // the item. Without it, as below, the item is freed and the result is null.
        std::unique_ptr<TKrepeg> handed = list.Delete(0);
        ASSERT_NE(handed, nullptr);
        EXPECT_EQ(handed->nom(), 1);
    }
    EXPECT_EQ(list.Delete(0), nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(list.Items(0), EListError);

    // A panel freed while its old groups refer to fasteners of another list.
    TOblKrep owner;
    TKrepeg *k = owner.Add(Fastener(5));
    {
        auto b = RectPanel(1, 1, 10, 10);
        // The same pointer now stands in three lists, of which owner alone may free it. If the old
        // groups owned their items, the end of this block would destroy k and the check after it
        // would read freed memory.
        b->OblUgol1.Add(k);
        b->OblPolkoder1.Add(k);
    }
    EXPECT_EQ(owner.Items(0)->nom(), 5);
}

TEST_F(PanelTest, JoinedPanelsAreFoundByNumberAndNeverDangle)
{
    auto a = RectPanel(1, 1, 10, 10);
    auto b = RectPanel(1, 2, 10, 10);
    TKrepeg *ka = a->OblKrepPanel.Add(Fastener(7));
    TKrepeg *kb = b->OblKrepPanel.Add(Fastener(7));
    // MasP lists the numbers of the joined panels. ZaswetK looks the partner up through them in
    // the layer rather than through a stored pointer, which is what the replacement below depends
    // on.
    ka->MasP = {1, 2};
    kb->MasP = {1, 2};
    Layer().Add(std::move(a));
    Layer().Add(std::move(b));
    ka->ZaswetK(true);
    EXPECT_TRUE(kb->jrk);

    // The joined panel replaced by its copy: the twin found is the copy's.
    std::unique_ptr<TElement> copy;
    Layer().Items(1)->Copy(copy);
    // Taken before the copy moves into the layer; moving the owning pointer does not move the
    // panel, so kc stays valid.
    TKrepeg *kc = static_cast<TBlockM &>(*copy).OblKrepPanel.Items(0);
    Layer().Extract(1).reset();
    Layer().Add(std::move(copy));
    ka->ZaswetK(false);
    EXPECT_FALSE(kc->jrk);
    // ... and freed: nothing to highlight, nothing touched.
    Layer().Extract(1).reset();
    ka->ZaswetK(true);
    EXPECT_EQ(FindPanel(2), nullptr);
}

TEST_F(PanelTest, FastenerNamesAndMirroring)
{
    TKrepeg band(1, 0);
    band.txt = QStringLiteral("ПВХ 2");
    EXPECT_EQ(band.GetFullimj(), QStringLiteral("ПВХ 2(Лента)"));
    band.Tipkr = 1;
    EXPECT_EQ(band.GetFullimj(), QStringLiteral("ПВХ 2(Лист)"));

    auto b = RectPanel(1, 1, 100, 100);
    TKrepeg *k = b->OblKrepPanel.Add(Fastener(4));
    b->AddMBKr(*k, Pnt{10, 0}, 5, 10, 0, 0, false, false, true, k->txt, 0, 1);
    // The axis is x = 50, so x becomes 100 - x. Both passes work on the same fastener: the hole
    // goes from 10 to 90 and then back to 10, which is why the old values are read afresh in each
    // pass.
    const LIN vertical{{50, 0}, {50, 1}};
    for (bool change : {false, true}) {
        SCOPED_TRACE(change);
        const bool side = k->Speredi;
        const bool holeSide = k->MasOtw.Items(0).speredi;
        const Pnt at = k->MasOtw.Items(0).tp2;
        k->SummetK(*b, change, vertical);
        EXPECT_EQ(k->Speredi, change ? !side : side);
        EXPECT_EQ(k->MasOtw.Items(0).speredi, change ? !holeSide : holeSide);
        EXPECT_NEAR(k->MasOtw.Items(0).tp2.xp, 100 - at.xp, 1e-9);
        // Mirrored either way: the first turns 0 to pi, the second back.
        EXPECT_NEAR(std::cos(k->MasOtw.Items(0).Ugolk), change ? 1 : -1, 1e-9);
    }

    // An unturned transform only shifts, whatever the scale.
    k->tp2 = {1, 1};
    // Target minus base point is the shift: 1 + 15 - 5 = 11 and 1 + 25 - 5 = 21.
    k->AffinK(*b, 0, 15, 25, 3, Pnt{5, 5});
    EXPECT_EQ(k->tp2, (Pnt{11, 21}));
    // With a turn the scale does count: (11, 21) doubled is (22, 42), and a quarter turn about the
    // origin makes it (-42, 22). The hole's angle, back at 0 after the two mirrorings, becomes a
    // quarter turn too.
    k->AffinK(*b, std::numbers::pi / 2, 0, 0, 2, Pnt{});
    EXPECT_NEAR(k->tp2.xp, -42, 1e-9);
    EXPECT_NEAR(k->tp2.yp, 22, 1e-9);
    EXPECT_NEAR(std::sin(k->MasOtw.Items(0).Ugolk), 1, 1e-9);
}

TEST_F(PanelTest, HoleBodiesAndCounts)
{
    auto b = RectPanel(1, 1, 100, 100, 16);
    TKrepeg *k = b->OblKrepPanel.Add(Fastener(1));
    // The body of this hole is cut to the panel: 30 is asked for, but Z comes out as 16.
    b->AddMBKr(*k, Pnt{10, 10}, 8, 30, 0, 0, true, false, true, k->txt, 0, 1);    // deeper than the panel
    // Drilled from the far face, so its body starts at 16 - 10 = 6, the depth also passed to
    // PlastikPoint.
    b->AddMBKr(*k, Pnt{20, 10}, 8, 10, 0, 0, false, false, false, k->txt, 1, 1);  // blind, from the back
    b->AddMBKr(*k, Pnt{30, 10}, 0, 10, 0, 0, false, false, true, k->txt, 2, 1);   // no diameter
    b->AddMBKr(*k, Pnt{0, 50}, 8, 10, 0, 3, true, true, true, k->txt, 3, 1);      // edge: never through
    Hooks.Calls.clear();
    b->MakeOtwBody(*k, 1);
    const auto &deep = static_cast<const TBlockM &>(*k->HoleBody(0));
    EXPECT_EQ(deep.Z, 16);
    EXPECT_EQ(deep.Tip, 1);
    ASSERT_EQ(deep.WorkObl1.Count(), 1);
    EXPECT_EQ(deep.WorkObl1.Items(0)->nom, ekOkr);
    const auto &blind = static_cast<const TBlockM &>(*k->HoleBody(1));
    EXPECT_EQ(blind.Z, 10);
    EXPECT_EQ(blind.p, (Pnt3{0, 0, 6}));
    EXPECT_EQ(Hooks.Calls, QStringList{"PlastikPoint 6"});
    EXPECT_EQ(k->HoleBody(2), nullptr);
    // The edge body comes from the wireframe routine: a round body as deep as the hole.
    const auto *edgeBody = static_cast<const TBlockM *>(k->HoleBody(3));
    ASSERT_NE(edgeBody, nullptr);
    EXPECT_EQ(edgeBody->Z, 10);
    EXPECT_EQ(edgeBody->Tip, 3);
    EXPECT_FALSE(k->MasOtw.Items(3).skw);

    // Three more holes on a fastener of Tipkr 6, which Dai_ParamOtw leaves out. The totals 1 + 2 +
    // 1 are the four holes of k; the one without a diameter has no body but still counts as blind.
    TKrepeg *skip = b->OblKrepPanel.Add(Fastener(2, 3));
    skip->Tipkr = 6;
    int through, blindCount, edge;
    b->Dai_ParamOtw(through, blindCount, edge);
    EXPECT_EQ(through, 1);
    EXPECT_EQ(blindCount, 2);
    EXPECT_EQ(edge, 1);
}

TEST_F(PanelTest, FacingsStackOnTheirFace)
{
    auto b = RectPanel(1, 1, 400, 600, 16);
    gprdatMater::TMaterial one(QStringLiteral("П1"), {}, 1, 0, 2), two(QStringLiteral("П2"), {}, 2, 0, 2);
    b->AddPlastik(true, one);
    b->AddPlastik(true, two);
    b->AddPlastik(false, one);
    b->AddPlastik(false, two);
    // Front facings stack outwards below 0: -1 for the first, then -1 - 2 = -3. Those on the other
    // face start at the panel's thickness: 16, then 16 + 1 = 17.
    auto depth = [&](int i) { return b->OblPlastik.Items(i)->tp.zp; };
    EXPECT_EQ(depth(0), -1);
    EXPECT_EQ(depth(1), -3);
    EXPECT_EQ(depth(2), 16);
    EXPECT_EQ(depth(3), 17);
    const TBlockM &third = *b->OblPlastik.Items(2)->MBP;
    EXPECT_EQ(third.imjpaneli, QStringLiteral("Пластик2"));
    EXPECT_EQ(third.NomPlastika, 2);
    EXPECT_EQ(third.Z, 1);
    EXPECT_EQ(third.p, b->OblPlastik.Items(2)->tp);
    EXPECT_EQ(third.WorkObl1.Count(), 4);   // the panel's contour
    EXPECT_EQ(b->OblPlastik.Items(0)->OB.Count(), 4);

    b->OblPlastik.Items(1)->jrk = true;
    // The rebuild puts the other face first, so the sides at items 0 and 3 swap, while the
    // highlight is expected at the same index as before.
    b->NewPlastik(true);
    ASSERT_EQ(b->OblPlastik.Count(), 4);
    EXPECT_FALSE(b->OblPlastik.Items(0)->Speredi);
    EXPECT_TRUE(b->OblPlastik.Items(3)->Speredi);
    EXPECT_TRUE(b->OblPlastik.Items(1)->jrk);
    EXPECT_EQ(depth(0), 16);
    EXPECT_EQ(depth(3), -3);
}

TEST_F(PanelTest, GroovesAndTheirProfile)
{
    TPazPanel g;
    g.Param.Width = 4;
    g.Param.Glubina = 10;
    g.Param.Speredi = false;
    AddLin(&g.OB, {}, 1, 0, 0, -1, LIN{{0, 0}, {100, 0}});
    TParamPaz s;
    BuildPazSymbol(g, s);
    EXPECT_EQ(g.Param.tipPz, 4);
    ASSERT_EQ(g.OBLFR.Count(), 4);
    Pnt lo, hi;
    // The quarter turn takes (x, y) to (-y, x), so the corners become (0, -2) and (10, 2): the
    // depth of 10 runs along x and the width of 4 along y.
    g.OBLFR.GabaritM(lo, hi);   // (-2, 0)-(2, -10) turned by a quarter
    EXPECT_NEAR(lo.xp, 0, 1e-9);
    EXPECT_NEAR(hi.xp, 10, 1e-9);
    EXPECT_NEAR(lo.yp, -2, 1e-9);
    EXPECT_NEAR(hi.yp, 2, 1e-9);

    // A fragment that cannot be read, on the front, as a panel insert.
    s.DrawFrgPaz = true;
    s.ImjFrg = QStringLiteral("paz.frw");
    s.Filenka = true;
    g.Param.Speredi = true;
    BuildPazSymbol(g, s);
    EXPECT_TRUE(Hooks.Calls.contains(QStringLiteral("ReadFragment paz.frw")));
    EXPECT_EQ(g.Param.tipPz, 5);
    g.OBLFR.GabaritM(lo, hi);
    EXPECT_NEAR(lo.xp, -10, 1e-9);
    EXPECT_NEAR(hi.xp, 10, 1e-9);

    // Only panels lying in view 0 draw their grooves; copies leave Filenka.
    TOblPaz list;
    g.Filenka = 3;
    list.Copy(g);
    EXPECT_EQ(list.Items(0)->Filenka, 0);
    EXPECT_EQ(list.Items(0)->OBLFR.Count(), g.OBLFR.Count());
    // The copy took over Speredi = true from g, so mirroring with a change of side must leave it
    // false.
    list.Items(0)->SummetP(true, LIN{{0, 0}, {0, 1}});
    EXPECT_FALSE(list.Items(0)->Param.Speredi);
}

TEST_F(PanelTest, FastenerSymbolTexts)
{
    TKrepeg k(1, 1);
    k.tp2 = {0, 0};
    k.tp22 = {10, 0};
    k.Param2 = -3.4;
    k.Diam = 8;
    k.Param1 = 2.5;
    k.Uslimj = QStringLiteral("Ш");
    k.hsum = 3.5;
    DrawKrepegSymbol(k);
    // The negative Param2 of -3.4 appears as 3, without sign and rounded, while Param1 keeps its
    // fraction. Uslimj and Diam join into one text, and hsum is passed on as 3.5.
    EXPECT_EQ(Hooks.Calls, QStringList{"NoteSign 25 3.5 [&2&] [3] [Ш$(8)$] [&3&2.5]"});
    ASSERT_EQ(k.OB.Count(), 1);
    EXPECT_EQ(k.OB.Items(0)->nom, ekSpecznak);
    const TOblBufer &sign = *k.OB.Items(0)->NestedBufer();
    ASSERT_EQ(sign.Count(), 1);
    EXPECT_EQ(static_cast<const TLin &>(*sign.Items(0)).Tli.pl2, (Pnt{20, 0}));
}

TEST_F(PanelTest, ModelReachesFastenersThroughItsHooks)
{
    TLin l({}, 8, 0, 0, 2, LIN{{0, 0}, {10, 0}});
    // The raw pointer is released so that the line's list becomes the fastener's one owner.
    l.MasKromka.emplace_back(Fastener(9).release());
    std::unique_ptr<TElement> c;
    l.Copy(c);
    ASSERT_EQ(c->MasKromka.size(), 1u);
    EXPECT_EQ(c->MasKromka[0]->nom(), 9);
    // Equal numbers in different objects: copying a line clones its fasteners, so either line can
    // be freed without harming the other.
    EXPECT_NE(c->MasKromka[0].get(), l.MasKromka[0].get());

    TSborkaM a({});
    EXPECT_FALSE(IsSborkaAsBlock(&a));
    a.DopParamSborka.SetZna(dsPickMode, Variant(1.0));
    EXPECT_TRUE(IsSborkaAsBlock(&a));
}
