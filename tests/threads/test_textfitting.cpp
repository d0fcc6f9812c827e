// Text fitting on two threads at once: each thread makes a sheet of its own
// with a title block, fits a text with the drafting font (at its own sheet
// scale, which the fitting sets to 1 for its duration) and places technical
// requirements, while the other does the same with another text. Every
// result must equal the one the same work gives alone; under ThreadSanitizer
// (make tsan) state the two share without a lock is reported as a race.
#include "draft2d/annotation/TextFit.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "RunTogether.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct TFitResult
{
    QStringList Fitted;
    QStringList Placed;   // the placed texts with their points
    QString Error;
    double ScaleAfter = 0;
    int Parts = 0;

    bool operator==(const TFitResult &) const = default;
};

TFitResult FitWork(int Which)
{
    TFitResult r;
    TDraftState &s = DraftState();
    TDraftValueScope<bool> off(s.DrawOff, true);
    std::unique_ptr<TOblOkn> doc = NewOblOkn();
    doc->Activate();
    doc->SetNewMstb(Which == 0 ? 2.0 : 0.5);
    TListStamp &list = *doc->ListStampOkn;
    list.InitSt(Which == 0 ? 1 : 2);
    list.Nomf = uint8_t(Which == 0 ? 3 : 4);
    list.Kratf = 1;
    list.Orienf = uint8_t(Which == 0 ? 0 : 1);
    {
        TDraftValueScope<TOblBufer *> target(s.OutBufer, nullptr);
        AddStamp(*doc->Items(0)->Items(1), list);
    }

    QString text = Which == 0 ? QStringLiteral("Шероховатость поверхностей облицовки по конструкции изделия. ")
                              : QStringLiteral("Объявление о подъезде к конструкциям, больше не действует. ");
    QString all;
    for (int i = 0; i < 10; ++i)
        all += text;
    r.Fitted = {all, QString(), QStringLiteral("   *Не разрывать этот текст* вьюга")};
    FitTextLines(r.Fitted, Which == 0 ? 3.5 : 5, Which == 0 ? 90 : 60);
    r.ScaleAfter = s.mstb;
    for (const QString &w : all.split(u' '))
        r.Parts += HyphenateWord(w).Count;

    QStringList req;
    for (int i = 1; i <= 12; ++i)
        req << QStringLiteral("   %1. ").arg(i) + text;
    PlaceTechRequirements(req, 3.5);
    r.Error = s.PendingError;
    const TOblBufer &layer = *doc->Items(0)->Items(1);
    const TElement *e = layer.Items(layer.Count() - 1);
    if (e->nom == ekTextrb) {
        const TOblBufer &nested = *e->NestedBufer();
        for (int i = 0; i < nested.Count(); ++i) {
            const StrTxtNew &t = static_cast<const TText *>(nested.Items(i))->Tte;
            r.Placed << QStringLiteral("%1 %2 %3").arg(t.tp.xp).arg(t.tp.yp).arg(t.txt);
        }
    }
    return r;
}

} // namespace

TEST(TextFittingThreads, TwoSheetsFitAndPlaceAsAlone)
{
    TFitResult alone[2];
    for (int k = 0; k < 2; ++k)
        std::thread([&, k] { alone[k] = FitWork(k); }).join();
    ASSERT_GT(alone[0].Fitted.size(), 5);
    ASSERT_GT(alone[1].Fitted.size(), 5);
    ASSERT_FALSE(alone[0].Placed.isEmpty());
    ASSERT_FALSE(alone[1].Placed.isEmpty());
    EXPECT_EQ(alone[0].ScaleAfter, 2.0);
    EXPECT_EQ(alone[1].ScaleAfter, 0.5);

    TFitResult together[2];
    for (int round = 0; round < 2; ++round) {
        RunTogether([&](int k) { together[k] = FitWork(k); });
        EXPECT_EQ(together[0], alone[0]);
        EXPECT_EQ(together[1], alone[1]);
    }
}
