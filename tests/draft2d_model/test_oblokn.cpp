/*
 * Tests the document that holds views and layers, and the per-thread state it fills when it
 * becomes current. Activate publishes the current view's layers, layer number and scale in
 * DraftState(), and destroying the document withdraws them. The zoom, fit, picking and snapping
 * tests then work from that state. Views may have different scales, so coordinates are brought to
 * common sheet units by multiplying with the view's scale.
 */
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/typePrim.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include "DraftFixtures.h"

namespace {

using OblOknTest = DraftModelTest;

TEST_F(OblOknTest, NewDocumentAndItsCurrentLayer)
{
    TOblOkn doc(QStringLiteral("Изделие"), 0.5);
    ASSERT_EQ(doc.Count(), 2);
    for (int v = 0; v < 2; ++v) {
        const TOblWid &w = *doc.Items(v);
        EXPECT_EQ(w.ImjW, QStringLiteral("Вид") + QString::number(v));
        ASSERT_EQ(w.Count(), 2);
        EXPECT_EQ(w.Items(0)->ImjS, QStringLiteral("0"));
        EXPECT_EQ(w.Items(1)->ImjS, QStringLiteral("Слой1"));
    }
    EXPECT_EQ(doc.Items(1)->MstbW, 0.5);
    EXPECT_EQ(doc.TekBufer(), doc.Items(1)->Items(1));
    // View 0 and layer 0 exist, but the searches by name do not report them; -1 means not found.
    EXPECT_EQ(doc.FindView(QStringLiteral("Вид0")), -1);
    EXPECT_EQ(doc.FindView(QStringLiteral("Вид1")), 1);
    EXPECT_EQ(doc.Items(1)->FindLayer(QStringLiteral("0")), -1);
    EXPECT_THROW(doc.Items(2), EListError);

    TOblWid &w = *doc.Items(1);
    w.AddS(2, QString(), true);
    w.AddS(3, QString(), true);
    w.Items(3)->SostS = 1;
    EXPECT_EQ(doc.TekBufer(), w.Items(3));
    w.Items(1)->SostS = 2;
    w.Items(3)->SostS = 2;
    // With no layer left at SostS 1, layer 1 serves as the current one, although its own SostS is
    // 2.
    EXPECT_EQ(doc.TekBufer(), w.Items(1));
}

TEST_F(OblOknTest, CurrentViewFillsTheThreadsContext)
{
    TRecordingHooks hooks;
    TDraftHooksScope scope(&hooks);
    {
        TOblOkn doc(QString(), 2);
        doc.Items(1)->AddS(2, QStringLiteral("b"), true)->SostS = 1;
        doc.Items(1)->Items(2)->Color = 0x123456;
        doc.Activate();
        TDraftState &s = DraftState();
        EXPECT_EQ(s.CurrentOblOkn, &doc);
        EXPECT_EQ(s.CurrentLayers, doc.Items(1));
        EXPECT_EQ(s.LayerTable[2], doc.Items(1)->Items(2));
        // Layer 2 was given SostS 1, so it becomes the current layer, and its colour is handed to
        // the temporary buffer.
        EXPECT_EQ(s.TekNomSl, 2);
        EXPECT_EQ(s.mstb, 2);
        EXPECT_EQ(TempBufer().Color, 0x123456u);
        EXPECT_EQ(hooks.Updates, 1);

        doc.AddWid(1);
        doc.AddWid(1);
        // Clearing leaves the two views and two layers of a new document. Layer 2 is gone, so the
        // current number returns to 1.
        doc.AllClear();
        EXPECT_EQ(doc.Count(), 2);
        EXPECT_EQ(doc.Items(1)->Count(), 2);
        EXPECT_TRUE(doc.Pusto());
        EXPECT_EQ(s.TekNomSl, 1);
    }
    // The document has just been destroyed, and the state must not keep pointers to it, its view
    // or its layers.
    EXPECT_EQ(DraftState().CurrentOblOkn, nullptr);
    EXPECT_EQ(DraftState().CurrentLayers, nullptr);
    EXPECT_EQ(DraftState().LayerTable[1], nullptr);
    EXPECT_EQ(CurrentUndoList(), nullptr);
    EXPECT_TRUE(IsLayerEmpty(1));
}

TEST_F(OblOknTest, ZoomHistory)
{
    TDraftState &s = DraftState();
    s.KFokno = 2;
    SetZoomWindow(0);
    for (int i = 0; i < 11; ++i) {
        s.KFokno = 3 + i;
        SetZoomWindow(1);
    }
    // Twelve windows, with factor 2 and then 3 to 13, meet a history that stops at 10. nom_okno
    // counts from 1 and mas_okno from 0, so the newest, 13, is in slot 9. The first window
    // survives: going back too far stops there, at 2.
    EXPECT_EQ(s.nom_okno, 10);
    EXPECT_EQ(s.mas_okno[9].kf_okn, 13);
    SetZoomWindow(-11);
    EXPECT_EQ(s.KFokno, 2);
    SetZoomWindow(-1);
    EXPECT_EQ(s.nom_okno, 1);
    EXPECT_EQ(s.KFokno, 2);

    s.Xokno = 10;
    // A scale of 0 is taken as 1. The next call goes from 1 to 4 and divides the window origin by
    // 4, from 10 to 2.5.
    RescaleWindow(false, 0);
    EXPECT_EQ(s.mstb, 1);
    RescaleWindow(false, 4);
    EXPECT_EQ(s.Xokno, 2.5);
    EXPECT_EQ(s.OffsetConst, 0.5);
}

TEST_F(OblOknTest, FitScale)
{
    TDraftState &s = DraftState();
    s.OknoMmX = 104;
    s.OknoMmY = 54;
    // Of the height 54, 50 is usable: 50/100 gives 0.5 and 50/25 gives 2. A zero size is left out,
    // and so is the huge width in the last case; with both sizes zero the result is 50.
    EXPECT_EQ(CalcFitScale(50, 100), 0.5);
    EXPECT_EQ(CalcFitScale(0, 100), 0.5);
    EXPECT_EQ(CalcFitScale(0, 0), 50);
    EXPECT_EQ(CalcFitScale(1e12, 25), 2);

    TOblOkn doc(QString(), 1);
    doc.Activate();
    doc.GetBufer(1)->Add(MakeLine(10, 10, 60, 110));
    doc.FitWindow();
    EXPECT_EQ(s.KFokno, 0.5);
    // The drawing is 50 wide and the window shows 104 / 0.5 = 208, so half of the spare 158 goes
    // to the left: 10 - 79 = -69.
    EXPECT_EQ(s.Xokno, 10 - (208 - 50) / 2.0);
    EXPECT_EQ(s.mas_okno[0].kf_okn, 0.5);
}

TEST_F(OblOknTest, PickingAcrossViewsOfOtherScales)
{
    TOblOkn doc(QString(), 1);
    TOblWid *half = doc.AddWid(0.5);
    doc.Activate();
    const TPColor c{};
    ASSERT_TRUE(AddLin(doc.GetBufer(1), c, 1, 0, 0, 0, LIN{{50, 50}, {60, 50}}));
    ASSERT_TRUE(AddLin(half->Items(1), c, 1, 0, 0, 0, LIN{{22, 20}, {30, 30}}));   // sheet (11, 10)
    ASSERT_TRUE(AddLin(half->Items(0), c, 1, 0, 0, 0, LIN{{0, 0}, {1, 1}}));
    half->Items(0)->Dostup = false;

    Primitiv rec;
    const TElemKinds lines = MakeElemKinds({1});
    // The hit is in view 2, where (22,20) times 0.5 is (11,10) on the sheet, at distance 1 from
    // the point asked for. The record holds sheet coordinates, not those of the view.
    doc.FindPrmAll(lines, {10, 10}, false, rec);
    ASSERT_EQ(rec.npr, ekLin);
    EXPECT_EQ(rec.nomerwid, 2);
    EXPECT_EQ(rec.nomsl, 1);
    EXPECT_EQ(rec.mstbw, 0.5);
    EXPECT_EQ(rec.L.pl1, (Pnt{11, 10}));
    EXPECT_EQ(rec.MIN, 1);
    EXPECT_EQ(rec.pl, (Pnt{11, 10}));   // (22, 20) of that view, in sheet units
    EXPECT_FALSE(DraftState().SearchActive);

    // The flag searches locked layers too.
    doc.FindPrmAll(lines, {0, 0}, true, rec);
    EXPECT_EQ(rec.nomsl, 0);

    bool log = false;
    Pnt pn;
    DraftState().Xlsk = 3;
    DraftState().mstb = 2;
    // The nearest end at the sheet point (20, 40): (30, 30) of the view at
    // 0.5, that is (15, 15) on the sheet.
    doc.FindPnt({10, 20}, pn, true, false, log);
    EXPECT_TRUE(log);
    EXPECT_EQ(pn, (Pnt{7.5, 7.5}));
    TOblOkn empty(QString(), 1);
    empty.Activate();
    DraftState().Xlsk = 3;
    empty.FindPnt({0, 0}, pn, true, false, log);   // nothing: the local origin
    EXPECT_TRUE(log);
    EXPECT_EQ(pn, (Pnt{3, 0}));
}

TEST_F(OblOknTest, SnapPointsOfEveryViewInSheetUnits)
{
    TRecordingHooks hooks;
    TDraftHooksScope scope(&hooks);
    TOblOkn doc(QString(), 1);
    doc.AddWid(0.5)->Items(1)->Add(MakeLine(4, 0, 4, 0));
    doc.Activate();
    doc.GetBufer(1)->Add(MakeLine(2, 2, 2, 2));
    DraftState().mstb = 2;
    doc.SoberiPnt();
    // The origin comes first, then both ends of each line, even when they coincide. In the view at
    // 0.5, (4,0) becomes (2,0); the current scale 2 is not applied.
    EXPECT_EQ(hooks.Snaps, (std::vector<Pnt>{{0, 0}, {2, 2}, {2, 2}, {2, 0}, {2, 0}}));
    hooks.Snaps.clear();
    hooks.SnapOn = false;
    doc.SoberiPnt();
    EXPECT_TRUE(hooks.Snaps.empty());
}

TEST_F(OblOknTest, ChangedUntilMarkedSavedAndAgainAfterUndo)
{
    TOblOkn doc(QString(), 1);
    doc.Activate();
    doc.GetBufer(1)->Add(MakeLine(0, 0, 1, 1));
    EXPECT_TRUE(doc.GetEditOkn());
    doc.SetEditOkn(false);
    EXPECT_FALSE(doc.GetEditOkn());

    doc.OblOtkat->Open();
    doc.GetBufer(1)->Delete(0);
    doc.OblOtkat->es = false;
    doc.SetEditOkn(false);
    EXPECT_FALSE(doc.GetEditOkn());

    doc.ListStampOkn->ims = QStringLiteral("Штамп");
    // The copy takes over the views and the stamp but not the undo steps, and making it does not
    // change which document is current.
    auto copy = doc.CreateCopy();
    EXPECT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->ListStampOkn->ims, QStringLiteral("Штамп"));
    EXPECT_EQ(copy->OblOtkat->Count(), 0);
    EXPECT_EQ(DraftState().CurrentOblOkn, &doc);
}

} // namespace
