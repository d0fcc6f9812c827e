// Estimate sets: merging, the expansion into accompanying items, measure
// quantities, sums and price formulas.
#include "CostingFixtures.h"

#include "draft2d/model/gprdat.h"
#include "draft2d/model/gprdatM.h"

#include <gtest/gtest.h>

namespace {

QStringList Names(const TKomplektMaterial &K)
{
    QStringList r;
    for (int i = 0; i < K.Count(); ++i)
        r << QStringLiteral("%1=%2").arg(K.Items(i)->imj).arg(K.Items(i)->Total());
    return r;
}

QStringList Names(const TKomplektOperacij &K)
{
    QStringList r;
    for (int i = 0; i < K.Count(); ++i)
        r << QStringLiteral("%1@%2=%3").arg(K.Items(i)->imj, K.Items(i)->imjM).arg(K.Items(i)->Total());
    return r;
}

} // namespace

TEST(CostingCalc, MeasureTable)
{
    const TSpisokParam &t = SpisokEdIz();
    EXPECT_EQ(t.Count(), 32 - 3);
    EXPECT_EQ(t.DaiEdIz(0), QStringLiteral("кв.м"));
    EXPECT_EQ(t.DaiEdIz(23), QStringLiteral("м.п."));
    EXPECT_EQ(t.DaiEdIz(29), QStringLiteral("шт"));
    EXPECT_EQ(t.DaiEdIz(24), QStringLiteral("м.п."));
    EXPECT_EQ(t.DaiEdIz(11), QStringLiteral("шт"));
    for (int n : {7, 14, 26, 32, -1})
        EXPECT_TRUE(t.DaiEdIz(n).isEmpty()) << n;
    EXPECT_EQ(t.DaiParam(QString()), 0);
    EXPECT_EQ(t.DaiParam(QStringLiteral("x")), -1);
}

TEST(CostingCalc, AddingAndMergingEntries)
{
    TCostingBases t;
    TKomplektMaterial km;
    TZapisMaterial *e = km.AddInIzo(t.Ctx, false, QStringLiteral(" ЛДСП 16 "), {}, 1.5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kod, QStringLiteral("L16"));   // by name: the base gives the code
    EXPECT_EQ(km.AddInIzo(t.Ctx, false, QStringLiteral("ЛДСП 16"), {}, 2), e);
    EXPECT_EQ(e->Kol, 3.5);
    km.AddInIzo(t.Ctx, true, QStringLiteral("ЛДСП 16"), {}, 1);
    EXPECT_EQ(km.Count(), 2);
    EXPECT_EQ(km.AddInIzo(t.Ctx, false, QStringLiteral("  "), {}, 1), nullptr);
    // By code when the base prefers codes: the base gives the name.
    t.M.priorImj = false;
    t.M.PriorKod = true;
    EXPECT_EQ(km.AddInIzo(t.Ctx, true, QStringLiteral("что-то"), QStringLiteral("L16"), 1)->imj,
              QStringLiteral("ЛДСП 16"));

    // A merge below zero leaves the computed quantity 0 and keeps the hand one.
    TKomplektMaterial k2;
    TZapisMaterial m;
    m.imj = QStringLiteral("Дуб");
    m.Kol = 1;
    m.KolHand = 2;
    k2.AddM(m);
    m.Kol = -1.5;
    m.KolHand = 0;
    k2.AddM(m);
    ASSERT_EQ(k2.Count(), 1);
    EXPECT_EQ(k2.Items(0)->Kol, 0);
    EXPECT_EQ(k2.Items(0)->KolHand, 2);
    // Hand quantities: a new entry comes without its computed quantity.
    m.imj = QStringLiteral("Бук");
    m.Kol = 5;
    m.KolHand = 1;
    k2.SetHand(m);
    EXPECT_EQ(k2.Items(1)->Kol, 0);
    EXPECT_EQ(k2.Items(1)->KolHand, 1);
    m.KolHand = 4;
    k2.AddSMH(m);
    EXPECT_EQ(k2.Items(1)->KolHand, 5);

    // AddNM: a merge that leaves nothing removes the entry.
    k2.AddNM(t.Ctx, QStringLiteral("Клей"), {}, QStringLiteral("кг"), 1, 0, 3, 1);
    EXPECT_EQ(k2.Items(2)->kod, QString());
    k2.AddNM(t.Ctx, QStringLiteral("Клей"), {}, QStringLiteral("кг"), -1, 0, 3, 1);
    EXPECT_EQ(k2.Count(), 2);
    k2.AddNM(t.Ctx, QStringLiteral("ЛДСП 16"), {}, QStringLiteral("м2"), 1, 0, 3, 1);
    EXPECT_EQ(k2.Items(2)->kod, QStringLiteral("L16"));
    k2.AddNM(t.Ctx, QStringLiteral("Ясень"), {}, QStringLiteral("м2"), -1, 0, 3, 1);
    EXPECT_EQ(k2.Count(), 3);

    // Operations: only those of the base; AllClear1 keeps hand quantities.
    TKomplektOperacij ko;
    EXPECT_EQ(ko.AddInIzo(t.Ctx, false, QStringLiteral("Сверление"), {}, 1), nullptr);
    TZapisOperacij *cut = ko.AddInIzo(t.Ctx, false, QStringLiteral("Распил"), {}, 2);
    EXPECT_EQ(cut->Cena, 30);
    EXPECT_EQ(cut->kod, QStringLiteral("R1"));
    ko.AddInIzo(t.Ctx, true, QStringLiteral("Упаковка"), {}, 1)->KolHand = 3;
    ko.AddInIzo(t.Ctx, true, QStringLiteral("Упаковка"), {}, 1);
    ko.AllClear1();
    ASSERT_EQ(ko.Count(), 1);
    EXPECT_EQ(ko.Items(0)->Kol, 0);
    EXPECT_EQ(ko.Items(0)->KolHand, 3);
}

TEST(CostingCalc, ParamQuantityByMeasure)
{
    TCenaContext ctx;
    ctx.ParamIzd[9] = 7;
    ctx.ParamIzd[24] = 2.5;
    TMasDl pan, krom;
    // Area 0.5 m2 of one panel record, and two band records.
    pan.AddPar(1, QStringLiteral("ЛДСП"), 16, 0.5, 0, 0, 0, 0, 0, 0);
    pan.AddPar(1, QStringLiteral("МДФ"), 16, 0.25, 0, 0, 0, 0, 0, 0);
    krom.AddPar(1, QStringLiteral("ЛДСП"), 16, 0.5, 0, 0, 0, 0, 0, 0);
    const QString n = QStringLiteral("ЛДСП");
    EXPECT_EQ(ParamQuantity(ctx, n, 9, &pan, 3, &krom), 3);
    EXPECT_EQ(ParamQuantity(ctx, n, 9, &pan, -1, &krom), 7);
    EXPECT_EQ(ParamQuantity(ctx, n, 24, &pan, 3, &krom), 2.5);
    EXPECT_EQ(ParamQuantity(ctx, QStringLiteral("что угодно"), 29, &pan, 0, &krom), 2);
    for (int m : {-1, 7, 14, 32})
        EXPECT_EQ(ParamQuantity(ctx, n, m, &pan, 3, &krom), 0) << m;
    EXPECT_EQ(ParamQuantity(ctx, n, 0, &pan, 0, &krom), pan.Dai_Kol(n, 0) + krom.Dai_Kol(n, 0));
    EXPECT_EQ(ParamQuantity(ctx, n, 4, &pan, 0, &krom), krom.Dai_Kol(n, 4));
    EXPECT_EQ(ParamQuantity(ctx, n, 23, &pan, 0, nullptr), pan.Dai_Kol(n, 23));
}

TEST(CostingCalc, SumsAndFormulas)
{
    TCenaContext ctx;
    TZapisMaterial m;
    m.imj = QStringLiteral("A");
    m.Kol = 1;
    m.KolHand = 1;
    m.Cena = 50;
    m.Kf = 1.5;
    m.kodG = QStringLiteral("M1");
    ctx.KomplektSumM->CopyM(m);
    EXPECT_EQ(ctx.KomplektSumM->GetZnaSumma(QStringLiteral("M0")), 150);
    EXPECT_EQ(ctx.KomplektSumM->GetZnaSumma(QStringLiteral("M1")), 150);
    EXPECT_EQ(ctx.KomplektSumM->GetZnaSumma(QStringLiteral("M2")), 0);
    TZapisOperacij o;
    o.imj = QStringLiteral("O");
    o.Kol = 2;
    o.Cena = 3;
    o.kodG = QStringLiteral("O1");
    ctx.KomplektSumO->CopyO(o);
    ctx.KfSumO = 0.5;
    EXPECT_EQ(ctx.KomplektSumO->GetZnaSumma(ctx, QStringLiteral("O0")), 2 * 3 * 0.5 * 10);
    EXPECT_EQ(ctx.KomplektSumO->GetZnaSumma(ctx, QStringLiteral("O1")), 30);
    ctx.TablZnach = {{QStringLiteral("T1"), 4}, {QStringLiteral("T1"), 5}, {QStringLiteral("TN"), -2}};
    ctx.SpisokImen = {QStringLiteral("M0"), QStringLiteral("O1"), QStringLiteral("m1"), QStringLiteral("0")};

    const struct {
        const char *formula;
        double value;
        bool result;
    } cases[] = {
        {"M0*2", 300, false},
        {"m0*2", 300, false},          // the text is upper-cased
        {"M0X", 0, false},             // a letter follows: not a name, and no formula
        {"M0+M0+O1", 330, false},      // every occurrence, pass by pass
        {"T1+TN", 5, false},           // the last T1; negative values count 0
        {"", 0, false},
        {"10/(M1)", 0, false},         // lower-case names never match, M1 stays and fails
        {"0+1", 1, false},             // "0" for "0" is no change: the passes end
    };
    for (const auto &c : cases) {
        double v = -1;
        EXPECT_EQ(CalcFormula(ctx, QString::fromUtf8(c.formula), v), c.result) << c.formula;
        EXPECT_DOUBLE_EQ(v, c.value) << c.formula;
    }

    // A name replaced by the same text still counts as replaced; one
    // followed by a letter, or not there, does not.
    QString text = QStringLiteral("0+1");
    EXPECT_TRUE(FormulaSubst(ctx, QStringLiteral("0"), text));
    EXPECT_EQ(text, QStringLiteral("0+1"));
    text = QStringLiteral("M0X");
    EXPECT_FALSE(FormulaSubst(ctx, QStringLiteral("M0"), text));
    EXPECT_FALSE(FormulaSubst(ctx, QStringLiteral("T9"), text));
    EXPECT_EQ(text, QStringLiteral("M0X"));

    TZapisOperacij op;
    op.FF = QStringLiteral("M0/3");
    DraftState().PendingError = QStringLiteral("x");
    op.GetZnaFormula(ctx);
    EXPECT_DOUBLE_EQ(op.Cena, 50);
    op.FF = QStringLiteral("M0(");
    op.GetZnaFormula(ctx);
    EXPECT_EQ(op.Cena, 0);
    EXPECT_TRUE(DraftState().PendingError.isEmpty());
}

TEST(CostingCalc, SoberiSmetaExpandsAccompanyingItems)
{
    TCostingBases t;
    TKomplektMaterial chosen, km;
    TKomplektOperacij ko;
    chosen.AddInIzo(t.Ctx, true, QStringLiteral("ЛДСП 16"), {}, 2)->NomPaket = 4;
    chosen.SoberiSmeta(t.Ctx, km, ko);

    TZapisMaterial *e = chosen.Items(0);
    EXPECT_TRUE(e->NotSoput);
    EXPECT_EQ(e->Cena, 100);
    EXPECT_EQ(e->kodG, QStringLiteral("G1"));
    // The group's packing for the board and for the band under the same
    // group; glue for the band and for the cut.
    EXPECT_EQ(Names(e->SoputM), QStringList({"Кромка ПВХ=4", "Клей=4", "Клей=1"}));
    EXPECT_EQ(Names(e->SoputO), QStringList({"Упаковка@Плиты=2", "Упаковка@Плиты=4", "Распил@ЛДСП 16=2"}));
    EXPECT_EQ(e->SoputO.Items(2)->EdIz, QStringLiteral("м2"));
    EXPECT_EQ(e->SoputM.Items(1)->NomPaket, 4);
    EXPECT_EQ(Names(km), QStringList({"ЛДСП 16=2", "Кромка ПВХ=4", "Клей=5"}));
    EXPECT_EQ(Names(ko), QStringList({"Упаковка@Плиты=6", "Распил@ЛДСП 16=2"}));
    EXPECT_DOUBLE_EQ(km.GetZnaSumma(QStringLiteral("M0")), 200 + 20 + 15);

    // A measure number gives the product quantity.
    t.O.Find_OperacijImj(QStringLiteral("Упаковка"))->ParamPanel = 9;
    t.Ctx.ParamIzd[9] = 3;
    TKomplektMaterial km2;
    TKomplektOperacij ko2;
    chosen.SoberiSmeta(t.Ctx, km2, ko2);
    EXPECT_EQ(ko2.FindObj(QStringLiteral("Упаковка"), {})->Kol, 3);
    EXPECT_EQ(ko2.FindObj(QStringLiteral("Упаковка"), {})->EdIz, QStringLiteral("шт"));

    // The same from chosen operations.
    TKomplektOperacij chosenO, ko3;
    TKomplektMaterial km3;
    chosenO.AddInIzo(t.Ctx, true, QStringLiteral("Распил"), {}, 4);
    chosenO.SoberiSmeta(t.Ctx, km3, ko3);
    EXPECT_EQ(Names(km3), QStringList({"Клей=2"}));
    EXPECT_EQ(Names(ko3), QStringList({"Распил@=4"}));
}

TEST(CostingCalc, LoopsOfAccompanyingItemsEnd)
{
    // A takes B, B takes A and itself: each is expanded once per path.
    TCenaContext ctx;
    TBaza m(1, ctx), o(2, ctx);
    ctx.TekBazaM = &m;
    ctx.TekBazaO = &o;
    m.AddNewGruppa(QStringLiteral("G"));
    TZapisMaterial *a = AddMat(*m.Items(0), QStringLiteral("A"), {}, 1);
    TZapisMaterial *b = AddMat(*m.Items(0), QStringLiteral("B"), {}, 1);
    SoputMat(a->SoputM, QStringLiteral("B"), 2);
    SoputMat(b->SoputM, QStringLiteral("A"), 3);
    SoputMat(b->SoputM, QStringLiteral("B"), 5);

    TKomplektMaterial chosen, km;
    TKomplektOperacij ko;
    chosen.AddInIzo(ctx, true, QStringLiteral("A"), {}, 1);
    chosen.SoberiSmeta(ctx, km, ko);
    EXPECT_EQ(Names(km), QStringList({"A=1", "B=2"}));

    TKomplektMaterial km2;
    TKomplektOperacij ko2;
    TZapisMaterial *e = km2.AddInIzo(ctx, false, QStringLiteral("A"), {}, 1);
    e->SetSoputstwie(ctx, km2, ko2, 1);
    EXPECT_EQ(Names(km2), QStringList({"A=1", "B=2"}));
}

TEST(CostingCalc, SetSoputstwieMergesIntoTheSets)
{
    TCostingBases t;
    TKomplektMaterial km;
    TKomplektOperacij ko;
    TZapisMaterial *e = km.AddInIzo(t.Ctx, false, QStringLiteral("ЛДСП 16"), {}, 2);
    e->SetSoputstwie(t.Ctx, km, ko, 2);
    EXPECT_EQ(Names(km), QStringList({"ЛДСП 16=2", "Кромка ПВХ=4", "Клей=5"}));
    EXPECT_EQ(Names(ko), QStringList({"Упаковка@=6", "Распил@=2"}));
    // Taking the same quantity away again empties the accompanying entries.
    e->SetSoputstwie(t.Ctx, km, ko, -2);
    EXPECT_EQ(Names(km), QStringList({"ЛДСП 16=2"}));
    EXPECT_TRUE(ko.Count() == 0);
}

TEST(CostingCalc, ZapolniTakesMeasuresOfMaterials)
{
    TCenaContext ctx;
    TMasDl pan;
    pan.AddPar(1, QStringLiteral("ЛДСП"), 16, 0.5, 0, 0, 0, 0, 0, 0);
    TKomplektMaterial sp;
    TZapisMaterial *q = SoputMat(sp, QStringLiteral("ЛДСП"), 1);
    SoputOp(q->SoputO, QStringLiteral("Кромление"), 0, 12)->ParamPanel = 29;
    SoputOp(q->SoputO, QStringLiteral("Ничего"), 0, 12)->ParamPanel = 7;
    TKomplektOperacij ops;
    ops.Zapolni(sp, &pan, nullptr, ctx);
    EXPECT_EQ(ops.Count(), 0);   // an empty set stays empty
    ops.AddM(QStringLiteral("ЛДСП 16"));
    ops.AddM(QStringLiteral("ЛДСП 16"));
    ASSERT_EQ(ops.Count(), 1);
    ops.Zapolni(sp, &pan, nullptr, ctx);
    ASSERT_EQ(ops.Count(), 1);
    EXPECT_EQ(ops.Items(0)->imj, QStringLiteral("Кромление"));
    EXPECT_EQ(ops.Items(0)->imjM, QStringLiteral("ЛДСП 16"));
    EXPECT_NEAR(ops.Items(0)->Kol, 1, 1e-4);   // rounded to 6 decimals the drafting way
    EXPECT_EQ(ops.Items(0)->EdIz, QStringLiteral("шт"));
    EXPECT_EQ(ops.Items(0)->Cena, 12);
}

TEST(CostingCalc, QuantitiesKeepTheirValueToSixDecimals)
{
    // Whole and decimal quantities are stored as given; sums of them too.
    TGruppa g(QStringLiteral("Работы"));
    g.AddNOp({}, QStringLiteral("Распил"), QStringLiteral("м.п."), 0, 2, 0, 30);
    g.AddNOp({}, QStringLiteral("Кромление"), QStringLiteral("м.п."), 0, 0.1234565, 0, 30);
    ASSERT_NE(g.Find_OperacijImj(QStringLiteral("Распил")), nullptr);
    EXPECT_EQ(g.Find_OperacijImj(QStringLiteral("Распил"))->Kol, 2);
    EXPECT_EQ(g.Find_OperacijImj(QStringLiteral("Кромление"))->Kol, 0.123457);   // a half rounds up

    TKomplektOperacij k;
    k.AddNO({}, QStringLiteral("Упаковка"), QStringLiteral("шт"), 0, 2, 1.5, 7);
    ASSERT_EQ(k.Count(), 1);
    EXPECT_EQ(k.Items(0)->Kol, 2);
    EXPECT_EQ(k.Items(0)->KolHand, 1.5);
    k.AddNO({}, QStringLiteral("Упаковка"), QStringLiteral("шт"), 0, 1, 0.25, 7);
    ASSERT_EQ(k.Count(), 1);
    EXPECT_EQ(k.Items(0)->Kol, 3);
    EXPECT_EQ(k.Items(0)->KolHand, 1.75);
    k.AddNO({}, QStringLiteral("Упаковка"), QStringLiteral("шт"), 0, 0.1, 0, 7);
    k.AddNO({}, QStringLiteral("Упаковка"), QStringLiteral("шт"), 0, 0.2, 0, 7);
    EXPECT_EQ(k.Items(0)->Kol, 3.3);   // 3.1 + 0.2 is a hair above 3.3 in binary
}
