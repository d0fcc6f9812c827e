// The drafting services on two threads at once, each with its own sheet and
// image target: contours chained, elements picked, dashed and wavy circles
// and arcs drawn. Every result (the chained elements written back as bytes,
// the picks, the image's pixels) must equal the same work done alone; under
// ThreadSanitizer any state the two share without a lock is reported.
#include "core/VtReaderWriter.h"
#include "draft2d/model/DraftCurves.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "platform/Classes.h"

#include "RunTogether.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <thread>
#include <vector>

namespace {

struct TServiceResult
{
    QByteArray Chained;
    std::vector<double> Picks;
    QImage Picture;
};

TServiceResult ServiceWork(int Seed)
{
    TServiceResult r;
    TDraftState &s = DraftState();
    s.PixPerMmX = s.PixPerMmY = 4;
    s.PaintHeight = 299;
    s.Xokno = s.Yokno = 0;
    s.KFokno = 1 + Seed;
    s.mstb = 1;
    s.OknoMmX = 100;
    s.OknoMmY = 299 / 4.0;
    UpdateWindowBounds();

    TOblOkn doc(QString(), 1);
    doc.Activate();
    TOblBufer &layer = *doc.TekBufer();
    const TPColor c{uint32_t(Seed), false};
    // Squares given edge by edge, every other edge reversed, in shuffled order.
    for (int k = 0; k < 60; ++k) {
        const int sq = (k * 7) % 15, edge = k % 4;
        const double x = sq * 20 + Seed, y = 0, w = 10;
        const Pnt p[4] = {{x, y}, {x + w, y}, {x + w, y + w}, {x, y + w}};
        LIN l{p[edge], p[(edge + 1) % 4]};
        if (k % 2)
            std::swap(l.pl1, l.pl2);
        AddLin(&layer, c, 1, 0, 0, 0, l);
    }
    for (int i = 0; i < 40; ++i)
        AddOkr(&layer, c, 1, 0, OKR{{i * 5.0, 30.0 + Seed}, 2});
    for (int i = 0; i < 50; ++i) {
        Primitiv p;
        FindNearestElem(layer, MakeElemKinds({0}), Pnt{i * 6.1, 20.0 + i % 7}, p);
        r.Picks.push_back(p.MIN);
        r.Picks.push_back(p.adres);
        FindElemUnderCursor(MakeElemKinds({2}), Pnt{i * 4.3, 31.0}, true, p);
        r.Picks.push_back(p.pl.xp);
    }
    ChainContours(layer);
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    for (int i = 0; i < layer.Count(); ++i)
        layer.Items(i)->SaveToFile(w, DraftUtf8TextVersion);
    r.Chained = ms.ToByteArray();

    r.Picture = QImage(400, 300, QImage::Format_RGB32);
    r.Picture.fill(Qt::white);
    {
        QPainter painter(&r.Picture);
        TDraftValueScope<QPainter *> canvas(s.TekCanvas, &painter);
        for (int i = 0; i < 6; ++i) {
            DrawCircleLineType(cdmNormal, 0x000000, 3 + i % 5, OKR{{50.0 + Seed, 40.0}, 5.0 + 6 * i});
            DrawArcLineType(cdmNormal, 0x0000FF, 4, DUGA{i % 2 == 0, {80.0, 40.0}, {70.0, 50.0 + i}, {70.0, 40.0}}, 1, 13);
        }
        DrawRubberCircle({20, 20}, {30, 20});
    }
    s.CurrentOblOkn = nullptr;
    return r;
}

TServiceResult Alone(int Seed)
{
    TServiceResult r;
    std::thread t([&] { r = ServiceWork(Seed); });
    t.join();
    return r;
}

TEST(DraftServicesThreads, ChainingPickingAndDashedCirclesAsEachAlone)
{
    const TServiceResult alone[2] = {Alone(0), Alone(1)};
    ASSERT_FALSE(alone[0].Chained.isEmpty());
    EXPECT_NE(alone[0].Chained, alone[1].Chained);
    EXPECT_NE(alone[0].Picture, alone[1].Picture);
    TServiceResult together[2];
    RunTogether([&](int i) { together[i] = ServiceWork(i); });
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(together[i].Chained, alone[i].Chained) << i;
        EXPECT_EQ(together[i].Picks, alone[i].Picks) << i;
        EXPECT_EQ(together[i].Picture, alone[i].Picture) << i;
    }
}

} // namespace
