// The geometry commands on two threads at once, each with the hooks
// registered and a sheet and image target of its own: patterned lines,
// hatches and splines regenerated and drawn. Every result (the spline
// elements' segments, the hatch strokes, the pixels) must equal the same work
// done alone; under ThreadSanitizer any state the two share is reported.
#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/commands/HatchGen.h"
#include "draft2d/commands/SpecialLine.h"
#include "draft2d/commands/splwinDat.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStrih.h"

#include "RunTogether.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <vector>

namespace {

struct TCommandsResult
{
    std::vector<double> Segments;
    std::vector<double> Hatch;
    QImage Picture;
};

// Appends four numbers per stroke or arc to a vector it only refers to, so that vector must
// outlive the sink. An arc leaves out the y of its first two points.
class TCollect final : public THatchSink
{
public:
    explicit TCollect(std::vector<double> &Out) : FOut(Out) {}
    void Stroke(const Pnt &A, const Pnt &B) override { FOut.insert(FOut.end(), {A.xp, A.yp, B.xp, B.yp}); }
    void Arc(const DUGA &D) override { FOut.insert(FOut.end(), {D.pl1.xp, D.pl2.xp, D.pl3.xp, D.pl3.yp}); }

private:
    std::vector<double> &FOut;
};

// Seed changes the scale, the coordinates and the hatch angle, so the two threads do different
// work and a value leaking from one to the other alters a result.
TCommandsResult CommandsWork(int Seed)
{
    TCommandsResult r;
    TDraftState &s = DraftState();
    TDraftHooksScope hooks(&DraftCommandHooks());
    // Set anew in each call, because the two runs alone follow each other on one thread with
    // different scales. At 4 pixels per mm the 400 pixel width is 100 mm, and the height 299 / 4 =
    // 74.75 mm.
    s.PixPerMmX = s.PixPerMmY = 4;
    s.PaintHeight = 299;
    s.Xokno = s.Yokno = 0;
    s.KFokno = 1;
    s.mstb = Seed ? 0.5 : 1;
    s.OknoMmX = 100;
    s.OknoMmY = 299 / 4.0;
    UpdateWindowBounds();

    r.Picture = QImage(400, 300, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; without the fill, equal drawings could compare as
    // different.
    r.Picture.fill(Qt::white);
    QPainter painter(&r.Picture);
    s.TekCanvas = &painter;
    TOblBufer layer(1);
    for (int i = 0; i < 40; ++i)
        for (int type : {3, 4, 6, 7, 9})
            AddLin(&layer, TPColor{uint32_t(type * 40), false}, uint16_t(type), 1, 2, -1,
                   LIN{{1.0 * i, 2.0 * type + Seed}, {20.0 + 2 * i, 60.0 - type}});
    for (int k = 1; k <= 5; ++k) {
        std::vector<double> x, y;
        for (int i = 0; i < 12; ++i) {
            x.push_back(i * 8.0 + Seed);
            // The heights zigzag between 40 and 80: for k = 1 they begin 50, 70, 40. k also goes
            // to the spline as its third argument, so each pass differs in both.
            y.push_back(40 + 10 * ((i * 7 + k) % 5));
        }
        TSplain sp(TPColor{}, 2, uint16_t(k), x, y);
        sp.Regenerate();
        for (int i = 0; i < sp.NestedBufer()->Count(); ++i) {
            // The cast is unchecked and relies on the nested buffer holding nothing but TLin
            // elements.
            const LIN &l = static_cast<TLin *>(sp.NestedBufer()->Items(i))->Tli;
            r.Segments.insert(r.Segments.end(), {l.pl1.xp, l.pl1.yp, l.pl2.xp, l.pl2.yp});
        }
        sp.Draw();
    }
    TStrih h(TPColor{0xFF, false});
    h.steps = 2;
    h.naks = int16_t(30 + Seed);
    for (uint16_t kind = 1; kind <= 9; ++kind) {
        // Drops the previous kind's contours, so each hatch is bounded by just its own two
        // circles, 9 and 3 about one centre.
        h.Structur.AllClear();
        AddOkr(&h.Structur, TPColor{}, 1, -1, OKR{{10.0 * kind, 20}, 9});
        AddOkr(&h.Structur, TPColor{}, 1, -1, OKR{{10.0 * kind, 20}, 3});
        h.tips = kind;
        h.Draw();
        TCollect c(r.Hatch);
        // The kind just drawn is generated again into the sink, so a difference shows in the
        // numbers as well as in the pixels.
        GenerateHatch(kind, h.naks, h.Structur, h.steps, c);
    }
    // The painter is local, so the state must not keep its address after the return.
    s.TekCanvas = nullptr;
    return r;
}

TEST(DraftCommandsThreads, TwoThreadsDrawLinesHatchesAndSplinesAsAloneEach)
{
    const TCommandsResult alone[2] = {CommandsWork(0), CommandsWork(1)};
    // Two empty lists would compare equal, so these checks keep the comparisons below from passing
    // on no output.
    ASSERT_FALSE(alone[0].Segments.empty());
    ASSERT_FALSE(alone[1].Hatch.empty());
    TCommandsResult together[2];
    RunTogether([&](int Index) { together[Index] = CommandsWork(Index); });
    for (int i = 0; i < 2; ++i) {
        // The doubles are compared exactly, without a tolerance: the same values must come in the
        // same order.
        EXPECT_EQ(together[i].Segments, alone[i].Segments) << i;
        EXPECT_EQ(together[i].Hatch, alone[i].Hatch) << i;
        EXPECT_TRUE(together[i].Picture == alone[i].Picture) << i;
    }
}

} // namespace
