// A panel's picture rebuilt from its data: flat or the projected prism,
// images for assembly drawings with position leaders, the mirrored copy,
// plan sheets and the panels of a whole sheet.
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeStrih.h"

#include "LegacyFixtures.h"

#include <numbers>

namespace {

// What the registered leader builder was handed.
struct TLeaderCall
{
    Pnt P1, P2;
    QStringList Lines;
    double Height = 0;
    int Calls = 0;
};
// Held in a function's static, because the builder captures nothing and the tests need a place to
// read the call from.
TLeaderCall &LastLeader()
{
    static TLeaderCall c;
    return c;
}

// Replaces the registered leader builder by a recorder for the length of a test and puts the old
// one back afterwards, since the registration is shared.
class PanelDrawTest : public LegacyTest
{
protected:
    void SetUp() override
    {
        LegacyTest::SetUp();
        FOldBuilder = PositionLeaderBuilder();
        SetPositionLeaderBuilder([](const Pnt &P1, const Pnt &P2, const QStringList &Lines) {
            TLeaderCall &c = LastLeader();
            // Replaces the whole record, so nothing of an earlier call remains except the count,
            // which is read before the assignment. The text height is noted here because the
            // drawing state holds it only while the leader is being built.
            c = {P1, P2, Lines, DraftState().ParRazmer80.htxtrn, c.Calls + 1};
            // One line goes to the current output, as a real leader would; it is what the sign in
            // LeaderStartEndAndLines is expected to contain.
            AddLin(DraftState().OutBufer, TPColor{0, false}, 2, 0, 0, -1, LIN{P1, P2});
        });
        LastLeader() = {};
    }
    void TearDown() override
    {
        SetPositionLeaderBuilder(FOldBuilder);
        TempBufer().AllClear();
        LegacyTest::TearDown();
    }
    static int Count(const TOblBufer &B, int Kind)
    {
        int n = 0;
        for (int i = 0; i < B.Count(); ++i)
            n += B.Items(i)->nom == Kind;
        return n;
    }
    static void Extent(const TOblBufer &B, double &W, double &H)
    {
        Pnt a, b;
        B.GabaritM(a, b);
        W = b.xp - a.xp;
        H = b.yp - a.yp;
    }

private:
    TPositionLeaderBuilder FOldBuilder = nullptr;
};

TEST_F(PanelDrawTest, FlatInItsOwnViewElseTheProjectedPrism)
{
    struct Case
    {
        const char *Name;
        int Tip, View;
        double fiz;
        bool Flat;
        double W, H;
    };
    // Seen from the side, the 500 wide panel shows its thickness of 16. A turned panel is no
    // longer flat even in its own view; its sizes of 0 mean that the extent is not compared.
    const Case cases[] = {
        {"vertical panel in view 1", 1, 1, 0, true, 500, 720},
        {"vertical panel in view 0", 1, 0, 0, false, 16, 720},
        {"vertical panel turned in view 1", 1, 1, 0.3, false, 0, 0},
        {"frontal panel in view 0", 3, 0, 0, true, 500, 720},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        auto p = RectPanel(c.Tip, 1, 500, 720);
        p->fiz = c.fiz;
        TOblBufer pic(TempLayerNumber);
        p->DrawPoworot(c.View, pic, false, true);
        if (c.Flat) {
            // Flat means the contour itself, copied line by line in the same order, not just an
            // outline of equal size.
            ASSERT_EQ(pic.Count(), p->KonturPaneli()->Count());
            for (int i = 0; i < pic.Count(); ++i)
                EXPECT_EQ(static_cast<const TLin *>(pic.Items(i))->Tli,
                          static_cast<const TLin *>(p->KonturPaneli()->Items(i))->Tli);
        } else {
            EXPECT_GT(pic.Count(), 0);
            // Merged: no two lines lie on each other.
            for (int i = 0; i < pic.Count(); ++i)
                for (int j = i + 1; j < pic.Count(); ++j)
                    if (pic.Items(i)->nom == ekLin && pic.Items(j)->nom == ekLin) {
                        const LIN &a = static_cast<const TLin *>(pic.Items(i))->Tli;
                        const LIN &b = static_cast<const TLin *>(pic.Items(j))->Tli;
                        // Two lines are the same whichever end comes first, so both directions are
                        // compared. Without merging, edges of the front and back faces would fall
                        // on each other in the projection.
                        EXPECT_FALSE(PntEqual(a.pl1, b.pl1) && PntEqual(a.pl2, b.pl2)) << i << " " << j;
                        EXPECT_FALSE(PntEqual(a.pl1, b.pl2) && PntEqual(a.pl2, b.pl1)) << i << " " << j;
                    }
        }
        if (c.W > 0) {
            double w, h;
            Extent(pic, w, h);
            EXPECT_NEAR(w, c.W, 1e-6);
            EXPECT_NEAR(h, c.H, 1e-6);
        }
    }
}

TEST_F(PanelDrawTest, FastenerSymbolsAndGroovesInTheOwnView)
{
    auto p = RectPanel(1, 1, 500, 720);
    auto k = Fastener(4);
    AddOkr(&k->OB, TPColor{0, false}, 1, -1, OKR{{100, 100}, 4});
    AddLin(&k->OB, TPColor{0, false}, 2, 0, 0, -1, LIN{{90, 100}, {110, 100}});
    TKrepeg *withSymbol = p->OblKrepPanel.Add(std::move(k));
    TKrepeg *bare = p->OblKrepPanel.Add(Fastener(5));
    auto g = std::make_unique<TPazPanel>();
    AddLin(&g->OB, TPColor{0, false}, 3, 0, 0, -1, LIN{{0, 50}, {500, 50}});
    p->OblPaz.Add(std::move(g));
    struct Case
    {
        int View;
        bool Eskr;
        int Elements;
    };
    // The contour gives 4 elements, the symbol 2 and the groove 1. Without Eskr the symbol is left
    // out while the groove stays, so 5 remain.
    const Case cases[] = {{1, true, 4 + 2 + 1}, {1, false, 4 + 1}};
    for (const Case &c : cases) {
        // Cleared so that a link left by the previous pass cannot satisfy the check.
        withSymbol->AdrBlockKR = nullptr;
        TOblBufer pic(TempLayerNumber);
        p->DrawPoworot(c.View, pic, false, c.Eskr);
        EXPECT_EQ(pic.Count(), c.Elements);
        if (c.Eskr) {
            // Linked to the last element copied; a fastener without symbol not at all.
            EXPECT_EQ(withSymbol->AdrBlockKR, pic.Items(pic.Count() - 1));
            EXPECT_EQ(bare->AdrBlockKR, nullptr);
        }
    }
    // Axis lines marked for removal when asked.
    AddLin(p->KonturPaneli(), TPColor{0, false}, 4, 0, 0, -1, LIN{{250, 0}, {250, 720}});
    TOblBufer pic(TempLayerNumber);
    p->DrawPoworot(1, pic, true, false);
    // Index 4 is the added axis line behind the four edges. The value 10 is the same tipl that
    // makes NewDraw pass over a removed panel.
    EXPECT_EQ(pic.Items(4)->tipl, 10);
}

TEST_F(PanelDrawTest, PositionLeaderByViewAndType)
{
    struct Case
    {
        int Tip, View;
        bool Leader;
    };
    // The plain types 1 to 3 have a leader in views other than their own, where they show as an
    // edge. The bent types 7 to 9 are listed here in foreign views and have none even there.
    const Case cases[] = {
        {3, 0, false}, {8, 0, false}, {9, 0, false}, {1, 0, true}, {2, 0, true},
        {1, 1, false}, {7, 1, false}, {8, 1, false}, {2, 1, true}, {3, 1, true},
        {2, 2, false}, {7, 2, false}, {9, 2, false}, {1, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.Tip) + " in view " + std::to_string(c.View));
        auto p = RectPanel(c.Tip, 1, 500, 720);
        Pnt a, b;
        EXPECT_EQ(p->PozicijLeaderPoints(c.View, a, b), c.Leader);
    }
}

TEST_F(PanelDrawTest, LeaderStartEndAndLines)
{
    // A scale other than 1 makes the difference visible between lengths divided by it and a text
    // height multiplied by it. It is set back right after the drawing because the state is shared.
    DraftState().mstb = 2;
    auto p = RectPanel(1, 1, 500, 720);
    p->p = {0, 0, 100};
    p->SetPozicij(QStringLiteral("7"));
    for (int i = 0; i < 3; ++i) {
        auto f = std::make_unique<TPlastik>(true);
        // Each facing owns its material; the three of them lengthen the leader and add three lines
        // of text.
        f->Mpl = std::make_unique<gprdatMater::TMaterial>(QStringLiteral("Шпон"), QString(), 1, 0, 2);
        p->OblPlastik.Add(std::move(f));
    }
    LegacyPanelOptions().StandardTextHeight = 2.5;
    p->DrawPozicijLeader(0, false);
    DraftState().mstb = 1;
    const TLeaderCall &c = LastLeader();
    ASSERT_EQ(c.Calls, 1);
    // From the middle of the mid-height line inside the picture (the panel's
    // edge, 16 thick at z 100), 40 mm / scale at 60 degrees, then 5 mm /
    // scale per facing.
    EXPECT_NEAR(c.P1.xp, 108, 1e-9);
    EXPECT_NEAR(c.P1.yp, 360, 1e-9);
    // Without facings the leader would be 40 / 2 = 20 long; three facings add 15 / 2, which makes
    // 27.5.
    EXPECT_NEAR(PntDistance(c.P1, c.P2), (40 + 3 * 5) / 2.0, 1e-9);
    EXPECT_NEAR(PntAngle(c.P1, c.P2), std::numbers::pi / 3, 1e-9);
    // The bare position comes first, then one line per facing with a suffix that counts up from
    // 0xE0, so the third facing ends in 0xE2.
    ASSERT_EQ(c.Lines.size(), 4);
    EXPECT_EQ(c.Lines[0], QStringLiteral("7"));
    EXPECT_EQ(c.Lines[1], QStringLiteral("7") + QChar(0xE0));
    EXPECT_TRUE(c.Lines[3].endsWith(QChar(0xE2)));
    // The standard height of 2.5 times the scale of 2.
    EXPECT_DOUBLE_EQ(c.Height, 5);
    // Sign 19 at the start in the selection buffer, holding the leader.
    ASSERT_EQ(TempBufer().Count(), 1);
    const TElement *s = TempBufer().Items(0);
    EXPECT_EQ(s->nom, ekSpecznak);
    EXPECT_EQ(s->NestedBufer()->Count(), 1);
}

TEST_F(PanelDrawTest, LeaderOfAPictureTheMidLineMisses)
{
    // Two horizontal edges seen from the front: two strips 16 long at y 0
    // and 40, which the mid-height line crosses nowhere.
    auto p = std::make_unique<TBlockM>(1, TPColor{0, false});
    p->Z = 16;
    AddLin(p->KonturPaneli(), TPColor{0, false}, 1, 0, 0, -1, LIN{{100, 0}, {300, 0}});
    AddLin(p->KonturPaneli(), TPColor{0, false}, 1, 0, 0, -1, LIN{{100, 40}, {300, 40}});
    Pnt a, b;
    ASSERT_TRUE(p->PozicijLeaderPoints(0, a, b));
    // With nothing crossed, the start falls back to the middle of the picture's extent: x from 0
    // to 16 gives 8 and y from 0 to 40 gives 20.
    EXPECT_NEAR(a.xp, 8, 1e-9);
    EXPECT_NEAR(a.yp, 20, 1e-9);
    // An empty picture has no leader.
    auto empty = std::make_unique<TBlockM>(1, TPColor{0, false});
    EXPECT_FALSE(empty->PozicijLeaderPoints(0, a, b));
    // Must return without calling the builder and without leaving an empty sign in the selection
    // buffer.
    empty->DrawPozicijLeader(0, false);
    EXPECT_EQ(LastLeader().Calls, 0);
    EXPECT_EQ(TempBufer().Count(), 0);
}

TEST_F(PanelDrawTest, ImageForAssemblyDrawings)
{
    auto p = RectPanel(1, 1, 500, 720);
    p->SetPozicij(QStringLiteral("12"));
    TBlock *b = p->IzoForSB(1, true, false);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->BlockName(), QStringLiteral("Panel$12"));
    EXPECT_EQ(b->Structur.Count(), 4);
    // Flat in view 1: no leader there; in view 0 the prism with its leader.
    EXPECT_EQ(LastLeader().Calls, 0);
    b = p->IzoForSB(0, true, false);
    ASSERT_TRUE(b);
    double w, h;
    Extent(b->Structur, w, h);
    // The leader, drawn at a slant from the middle of the edge, does not widen the block: its
    // extent is still the bare thickness.
    EXPECT_NEAR(w, 16, 1e-6);
    EXPECT_EQ(LastLeader().Calls, 1);
    // Turned in its own plane: the flat picture turned by fiz.
    TempBufer().AllClear();
    p->fiz = std::numbers::pi / 2;
    b = p->IzoForSB(1, false, false);
    ASSERT_TRUE(b);
    Extent(b->Structur, w, h);
    // Width and height change places under the quarter turn; a projected prism is not needed as
    // long as fiz is the only angle.
    EXPECT_NEAR(w, 720, 1e-6);
    EXPECT_NEAR(h, 500, 1e-6);
    // Turned about another axis as well: the projected prism instead.
    p->fix = 0.2;
    TOblBufer flat(TempLayerNumber);
    // Reports that a flat picture is impossible and leaves the buffer untouched, so the caller can
    // draw the prism into it.
    EXPECT_FALSE(p->Dai_KonturPaneliWRAff(flat));
    EXPECT_EQ(flat.Count(), 0);
}

TEST_F(PanelDrawTest, MirroredCopyChangesFaces)
{
    auto p = RectPanel(3, 1, 500, 720);
    auto k = Fastener(4, 1);
    k->tp2 = {100, 100};
    p->OblKrepPanel.Add(std::move(k));
    auto g = std::make_unique<TPazPanel>();
    g->Param.Speredi = false;
    AddLin(&g->OB, TPColor{0, false}, 3, 0, 0, -1, LIN{{50, 0}, {50, 720}});
    p->OblPaz.Add(std::move(g));
    // The axis runs through the panel's middle at x = 250, so the fastener goes from 100 to 400
    // and the groove from 50 to 450. Both also change sides, as if the panel were seen from
    // behind.
    std::unique_ptr<TBlockM> m = p->SummetForIzo();
    EXPECT_FALSE(m->OblKrepPanel.Items(0)->Speredi);
    EXPECT_NEAR(m->OblKrepPanel.Items(0)->tp2.xp, 400, 1e-9);
    EXPECT_TRUE(m->OblPaz.Items(0)->Param.Speredi);
    EXPECT_NEAR(static_cast<const TLin *>(m->OblPaz.Items(0)->OB.Items(0))->Tli.xl1(), 450, 1e-9);
    // The source is untouched.
    EXPECT_TRUE(p->OblKrepPanel.Items(0)->Speredi);
    EXPECT_FALSE(p->OblPaz.Items(0)->Param.Speredi);
    EXPECT_NEAR(p->OblKrepPanel.Items(0)->tp2.xp, 100, 1e-9);
}

TEST_F(PanelDrawTest, PlanSheets)
{
    Doc->ModelPlan = true;
    struct Case
    {
        const char *Name;
        int Tip;
        bool InPlan;
        int Elements;   // of the picture after NewDraw
    };
    // The contour (4), the groove trace and the fastener symbol only in view 0.
    const Case cases[] = {
        {"frontal, in plan", 3, true, 4 + 1 + 1},
        {"vertical, in plan", 1, true, 4},
        {"not in plan keeps its picture", 3, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        auto p = RectPanel(c.Tip, 1, 500, 720);
        p->InPlan = c.InPlan;
        auto k = Fastener(4);
        AddLin(&k->OB, TPColor{0, false}, 2, 0, 0, -1, LIN{{90, 100}, {110, 100}});
        p->OblKrepPanel.Add(std::move(k));
        auto g = std::make_unique<TPazPanel>();
        AddLin(&g->OB, TPColor{0, false}, 3, 0, 0, -1, LIN{{0, 50}, {500, 50}});
        p->OblPaz.Add(std::move(g));
        // Stands for a picture that is already there. A panel in plan must lose it in the rebuild,
        // and one outside the plan must keep it as its single element.
        AddLin(&p->Structur, TPColor{0, false}, 1, 0, 0, -1, LIN{{-10, -20}, {30, 40}});
        p->NewDraw();
        EXPECT_EQ(p->Structur.Count(), c.Elements);
        const Pnt lo = c.InPlan ? Pnt{0, 0} : Pnt{-10, -20};
        // The vertical panel is expected at its full 500 by 720, not as the 16 wide edge of other
        // sheets: in plan a panel is drawn flat. The extent in tn and tv is brought up to date
        // even when the picture is kept.
        const Pnt hi = c.InPlan ? Pnt{500, 720} : Pnt{30, 40};
        EXPECT_TRUE(PntEqual(p->tn, lo));
        EXPECT_TRUE(PntEqual(p->tv, hi));
    }
}

TEST_F(PanelDrawTest, NewDrawSkipsRemovedPanels)
{
    auto p = RectPanel(3, 1, 500, 720);
    // The panel starts without a picture, so 0 elements after NewDraw show that it was skipped;
    // with tipl back at 1 the same call draws the four edges.
    p->tipl = 10;
    p->NewDraw();
    EXPECT_EQ(p->Structur.Count(), 0);
    p->tipl = 1;
    p->NewDraw();
    EXPECT_EQ(p->Structur.Count(), 4);
}

TEST_F(PanelDrawTest, RedrawPanelsOfSheetSkipsViewZeroLayerZeroAndHidden)
{
    TOblWid &v0 = *Doc->Items(0);
    TOblWid &v1 = *Doc->Items(1);
    // Layer 1 is needed in view 0, so that the panel there is skipped because of its view and not
    // because it lies in layer 0.
    if (v0.Count() < 2)
        v0.AddNS(1, QStringLiteral("1"));
    TBlockM *inView0 = static_cast<TBlockM *>(v0.Items(1)->Items(v0.Items(1)->Add(RectPanel(3, 1, 10, 10))));
    TBlockM *inLayer0 = static_cast<TBlockM *>(v1.Items(0)->Items(v1.Items(0)->Add(RectPanel(3, 2, 10, 10))));
    TOblBufer &l1 = *v1.Items(1);
    // Takes index 0, so that the panel after it has address 1, which cannot be mistaken for a
    // default of 0.
    l1.Add(std::make_unique<TLin>(TPColor{0, false}, 1, 0, 0, -1, LIN{{0, 0}, {1, 1}}));
    TBlockM *shown = static_cast<TBlockM *>(l1.Items(l1.Add(RectPanel(3, 3, 10, 10))));
    TBlockM *hidden = static_cast<TBlockM *>(l1.Items(l1.Add(RectPanel(3, 4, 10, 10))));
    hidden->TmpNotWidim = true;
    TBlock *block = AddBlock(l1, QStringLiteral("B"), false);
    // A panel inside a block can be reached only by descending into the block, and it must be
    // redrawn too.
    TBlockM *nested = static_cast<TBlockM *>(block->Structur.Items(block->Structur.Add(RectPanel(3, 5, 10, 10))));
    // A wrong address, which the redraw has to replace by the panel's real index, together with
    // the pointer to its buffer.
    shown->adresEl = 99;
    RedrawPanelsOfSheet(*Doc);
    EXPECT_EQ(inView0->Structur.Count(), 0);
    EXPECT_EQ(inLayer0->Structur.Count(), 0);
    EXPECT_EQ(hidden->Structur.Count(), 0);
    EXPECT_EQ(shown->Structur.Count(), 4);
    EXPECT_EQ(nested->Structur.Count(), 4);
    EXPECT_EQ(shown->AdresObl, &l1);
    EXPECT_EQ(shown->adresEl, 1);
}

} // namespace
