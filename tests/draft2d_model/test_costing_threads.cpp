// Two estimates computed on two threads, each with its own costing context
// (run under ThreadSanitizer in the threads suite).
#include "CostingFixtures.h"

#include "draft2d/model/gprdatM.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The estimate of a few boards with their measures, priced by a formula:
// every entry of both sets as text.
QStringList Estimate(double Boards)
{
    TCostingBases t;
    TMasDl pan;
    pan.AddPar(1, QStringLiteral("ЛДСП 16"), 16, 0.5, 0, 0, 0, 0, 0, 0);
    t.Ctx.MasDlPan = &pan;
    t.Ctx.ParamIzd[9] = Boards;
    t.O.Find_OperacijImj(QStringLiteral("Упаковка"))->ParamPanel = 29;
    TKomplektMaterial chosen, km;
    TKomplektOperacij ko;
    chosen.AddInIzo(t.Ctx, true, QStringLiteral("ЛДСП 16"), {}, Boards);
    chosen.AddInIzo(t.Ctx, true, QStringLiteral("Кромка ПВХ"), {}, 2 * Boards);
    chosen.SoberiSmeta(t.Ctx, km, ko);
    km.CopyK(*t.Ctx.KomplektSumM);
    ko.CopyK(*t.Ctx.KomplektSumO);
    t.Ctx.SpisokImen = {QStringLiteral("M0"), QStringLiteral("O0")};
    TZapisOperacij priced;
    priced.FF = QStringLiteral("M0+O0/10");
    priced.GetZnaFormula(t.Ctx);
    QStringList r;
    for (int i = 0; i < km.Count(); ++i)
        r << QStringLiteral("%1 %2").arg(km.Items(i)->imj).arg(km.Items(i)->Total());
    for (int i = 0; i < ko.Count(); ++i)
        r << QStringLiteral("%1 %2 %3").arg(ko.Items(i)->imj, ko.Items(i)->imjM).arg(ko.Items(i)->Total());
    r << QString::number(priced.Cena);
    return r;
}

} // namespace

TEST(CostingThreads, TwoEstimatesAtOnce)
{
    const QStringList serial1 = Estimate(1);
    const QStringList serial2 = Estimate(3);
    ASSERT_NE(serial1, serial2);
    QStringList par1, par2;
    std::thread a([&] {
        for (int i = 0; i < 20; ++i)
            par1 = Estimate(1);
    });
    std::thread b([&] {
        for (int i = 0; i < 20; ++i)
            par2 = Estimate(3);
    });
    a.join();
    b.join();
    EXPECT_EQ(par1, serial1);
    EXPECT_EQ(par2, serial2);
}
