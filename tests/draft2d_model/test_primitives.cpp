// Points, lines, circles and arcs: creation, transforms, window edits,
// window tests, snap points, records and the plain drawing.
#include "DraftFixtures.h"

#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include "draft2d/commands/DraftCommandHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
const TPColor Red{0x0000FF, false};

// Snap points with their kinds.
class TSnapHooks : public IDraftHooks
{
public:
    void AddSnapPoint(int Kind, const Pnt &P) override { Snaps.push_back({Kind, P}); }
    std::vector<std::pair<int, Pnt>> Snaps;
};

template <class T>
T &At(TOblBufer &B, int Index)
{
    auto *e = dynamic_cast<T *>(B.Items(Index));
    EXPECT_NE(e, nullptr) << "kind " << int(B.Items(Index)->nom);
    return *e;
}

QByteArray Saved(TElement &E)
{
    TMemoryStream m;
    TVtStreamWrapper w(&m);
    E.SaveToFile(w, 100);
    return m.ToByteArray();
}

class PrimitivesTest : public DraftModelTest
{
protected:
    void SetUp() override
    {
        DraftState().DrawOff = true;
        DraftState().OutBufer = &Out;
        FSavedPoints = DraftState().KomPoints;
    }
    void TearDown() override
    {
        DraftState().KomPoints = FSavedPoints;
        DraftModelTest::TearDown();
    }
    void SetWindow(double x1, double y1, double x2, double y2)
    {
        DraftState().KomPoints[1] = {x1, y1};
        DraftState().KomPoints[2] = {x2, y2};
    }

    TOblBufer Layer{1};
    TOblBufer Out{TempLayerNumber};

private:
    std::array<Pnt, 11> FSavedPoints{};
};

} // namespace

TEST_F(PrimitivesTest, CreationChecksAndKinds)
{
    EXPECT_TRUE(AddLin(&Layer, Red, -1, 0, 0, -1, LIN{{0, 0}, {1, 0}}));
    EXPECT_TRUE(At<TLin>(Layer, 0).Paz);
    EXPECT_EQ(At<TLin>(Layer, 0).tipl, 1);
    EXPECT_EQ(At<TLin>(Layer, 0).tc, (Pnt{0.5, 0}));

    const double nan = std::nan("");
    EXPECT_FALSE(AddLin(&Layer, Red, 1, 0, 0, -1, LIN{{0, 0}, {1e-10, 0}}));
    EXPECT_FALSE(AddLin(&Layer, Red, 1, 0, 0, -1, LIN{{0, 0}, {2e11, 0}}));
    EXPECT_FALSE(AddLin(&Layer, Red, 1, 0, 0, -1, LIN{{0, nan}, {1, 0}}));
    EXPECT_FALSE(AddOkr(&Layer, Red, 1, -1, OKR{{0, 0}, 1e-10}));
    EXPECT_FALSE(AddOkr(&Layer, Red, 1, -1, OKR{{0, 0}, nan}));
    EXPECT_FALSE(AddLin(nullptr, Red, 1, 0, 0, -1, LIN{{0, 0}, {1, 0}}));

    // A closed arc is a circle about its centre through its start.
    EXPECT_TRUE(AddDug(&Layer, Red, 1, 2, 3, -1, DUGA{true, {3, 4}, {3, 4}, {0, 0}}));
    ASSERT_EQ(Layer.Items(1)->nom, ekOkr);
    EXPECT_DOUBLE_EQ(At<TOkr>(Layer, 1).TOk.RO, 5);
    EXPECT_EQ(At<TOkr>(Layer, 1).t3, (Pnt{0, 5}));

    EXPECT_TRUE(AddRect(&Layer, 0xFF, true, 2, {0, 0}, {4, 3}));
    ASSERT_EQ(Layer.Count(), 6);
    EXPECT_EQ(At<TLin>(Layer, 3).Tli, (LIN{{4, 0}, {4, 3}}));
    EXPECT_TRUE(At<TLin>(Layer, 5).ColorEl.PoSloy);

    // A change to a degenerate segment leaves the line as it was.
    ChangeLin(&Layer, 0, 2, 1, 1, -1, LIN{{1, 1}, {1, 1}});
    EXPECT_EQ(At<TLin>(Layer, 0).Tli, (LIN{{0, 0}, {1, 0}}));
    ChangeLin(&Layer, 0, 2, 1, 1, -1, LIN{{1, 1}, {3, 1}});
    EXPECT_EQ(At<TLin>(Layer, 0).tc, (Pnt{2, 1}));
    EXPECT_EQ(At<TLin>(Layer, 0).tipl, 2);
}

TEST_F(PrimitivesTest, TransformsKeepDerivedPoints)
{
    TSnapHooks hooks;
    TDraftHooksScope scope(&hooks);
    AddLin(&Layer, Red, 1, 0, 0, -1, LIN{{0, 0}, {2, 0}});
    Layer.Items(0)->Sdwig(1, 1);
    Layer.Items(0)->DaiPnt(1);
    ASSERT_EQ(hooks.Snaps.size(), 3u);
    EXPECT_EQ(hooks.Snaps[2].first, 2);
    EXPECT_EQ(hooks.Snaps[2].second, (Pnt{2, 1}));

    // A point mark neither moves nor offers snap points.
    TPnt p(Red, {1, 1});
    p.Sdwig(5, 5);
    p.Summet(false, LIN{{0, 0}, {1, 0}}, false);
    p.Affin(false, 1, 2, 3, 2, {0, 0}, true);
    hooks.Snaps.clear();
    p.DaiPnt(1);
    EXPECT_EQ(p.Tp, (Pnt{1, 1}));
    EXPECT_TRUE(hooks.Snaps.empty());
    EXPECT_EQ(Out.Count(), 0);
    bool us = true;
    p.Inokno({0, 0}, {5, 5}, 3, us);
    EXPECT_FALSE(us);

    // Mirror: an arc changes its direction; a copy goes to the result buffer.
    TDug arc(Red, 1, 0, 0, -1, DUGA{true, {1, 0}, {0, 1}, {0, 0}});
    arc.Summet(false, LIN{{0, 0}, {1, 0}}, true);
    ASSERT_EQ(Out.Count(), 1);
    EXPECT_FALSE(At<TDug>(Out, 0).Tdu.ORN);
    EXPECT_EQ(At<TDug>(Out, 0).Tdu.pl2, (Pnt{0, -1}));
    // Affin: (0, 0) lands on (10, 0), turned by 90 degrees and doubled.
    TOkr circle(Red, 1, -1, OKR{{1, 0}, 1});
    circle.Affin(false, Pi / 2, 10, 0, 2, {0, 0}, true);
    ASSERT_EQ(Out.Count(), 2);
    EXPECT_NEAR(At<TOkr>(Out, 1).TOk.XOC(), 10, 1e-12);
    EXPECT_NEAR(At<TOkr>(Out, 1).TOk.YOC(), 2, 1e-12);
    EXPECT_DOUBLE_EQ(At<TOkr>(Out, 1).TOk.RO, 2);
    EXPECT_NEAR(At<TOkr>(Out, 1).t2.xp, 12, 1e-12);

    // A copy makes coordinates near zero exactly zero.
    TLin tiny(Red, 1, 0, 0, -1, LIN{{1e-10, 5}, {3, -1e-10}});
    std::unique_ptr<TElement> c;
    tiny.Copy(c);
    EXPECT_EQ(static_cast<TLin &>(*c).Tli, (LIN{{0, 5}, {3, 0}}));
}

TEST_F(PrimitivesTest, BoxesAndWindowTests)
{
    TDug half(Red, 1, 0, 0, -1, DUGA{true, {1, 0}, {-1, 0}, {0, 0}});
    Pnt a, b;
    half.Gabarit(a, b);
    EXPECT_EQ(a, (Pnt{-1, 0}));
    EXPECT_EQ(b, (Pnt{1, 1}));

    TLin lin(Red, 1, 0, 0, -1, LIN{{-5, 1}, {5, 1}});
    TOkr okr(Red, 1, -1, OKR{{0, 0}, 2});
    TLin hidden(Red, ltConstruction, 0, 0, -1, LIN{{0, 0}, {1, 1}});
    struct Case
    {
        TElement *e;
        Pnt p1, p2;
        uint8_t peres;
        bool us;
    } cases[] = {
        {&lin, {-1, 0}, {1, 2}, 1, false}, {&lin, {-1, 0}, {1, 2}, 2, true},   {&lin, {-1, 0}, {1, 2}, 3, false},
        {&lin, {4, 0}, {6, 2}, 3, true},   {&okr, {-3, -3}, {3, 3}, 1, true},  {&okr, {-3, -3}, {3, 3}, 2, true},
        // A window inside the circle does not catch it; one crossing it does.
        {&okr, {-1, -1}, {1, 1}, 2, false}, {&okr, {1, -1}, {3, 1}, 4, true}, {&okr, {-1, -1}, {1, 1}, 3, true},
        {&half, {-2, -1}, {2, 0.5}, 1, false}, {&half, {-2, -1}, {2, 2}, 1, true}, {&half, {-2, 0.5}, {2, 2}, 5, true},
        {&half, {-0.3, 0.3}, {0.3, 0.6}, 2, false}, {&hidden, {-5, -5}, {5, 5}, 1, false},
    };
    for (const Case &c : cases) {
        bool us = !c.us;
        c.e->Inokno(c.p1, c.p2, c.peres, us);
        EXPECT_EQ(us, c.us) << "kind " << int(c.e->nom) << " peres " << int(c.peres) << " window " << c.p1.xp
                            << "," << c.p1.yp;
    }
    double d = 5;
    Pnt foot;
    int idx = 0;
    hidden.Find({}, {0, 0}, d, foot, idx);
    EXPECT_EQ(d, 5);   // never a match: the distance so far stays
    lin.Find({}, {0, 3}, d, foot, idx);
    EXPECT_DOUBLE_EQ(d, 2);
}

TEST_F(PrimitivesTest, WindowEditsWriteTheResultBuffer)
{
    SetWindow(0, 0, 10, 10);
    // Stretch: a line wholly inside moves and keeps its types and width.
    TLin lin(Red, ltOwnWidth, 0, 0, 0.7, LIN{{1, 1}, {2, 1}});
    lin.LinRN(true, 0, 5);
    ASSERT_EQ(Out.Count(), 1);
    EXPECT_EQ(At<TLin>(Out, 0).Tli, (LIN{{1, 6}, {2, 6}}));
    EXPECT_DOUBLE_EQ(At<TLin>(Out, 0).tolst, 0.7);
    // Without the output flag only a preview is drawn.
    lin.LinRN(false, 0, 5);
    EXPECT_EQ(Out.Count(), 1);

    // End-point edits: kind code 1 moves the start only.
    TLin edited(Red, 1, 0, 0, -1, LIN{{0, 0}, {4, 0}});
    edited.EditPnt(true, {1, 1}, {9, 9});
    EXPECT_EQ(edited.Tli, (LIN{{1, 1}, {4, 0}}));
    edited.nom = 10;
    edited.EditPnt(true, {5, 5}, {9, 9});
    EXPECT_EQ(edited.Tli, (LIN{{1, 1}, {9, 9}}));
    EXPECT_EQ(edited.nom, ekLin);
    TDug arc(Red, 1, 0, 0, -1, DUGA{true, {1, 0}, {0, 1}, {0, 0}});
    arc.nom = 30;
    arc.EditPnt(true, {}, {0, 2});
    EXPECT_EQ(arc.nom, ekDug);
    EXPECT_EQ(arc.Tdu.pl1, (Pnt{1, 0}));
    EXPECT_NEAR(std::hypot(arc.tc.xp - arc.Tdu.XDC(), arc.tc.yp - arc.Tdu.YDC()),
                std::hypot(arc.Tdu.XD1() - arc.Tdu.XDC(), arc.Tdu.YD1() - arc.Tdu.YDC()), 1e-9);

    // Radial: a circle on the centre grows, an arc on it stays concentric.
    Out.AllClear();
    TOkr okr(Red, 1, -1, OKR{{5, 5}, 1});
    okr.RadRN({5, 5}, 2);
    TDug concentric(Red, 1, 4, 4, -1, DUGA{true, {6, 5}, {5, 6}, {5, 5}});
    concentric.RadRN({5, 5}, 1);
    ASSERT_EQ(Out.Count(), 2);
    EXPECT_DOUBLE_EQ(At<TOkr>(Out, 0).TOk.RO, 3);
    EXPECT_EQ(At<TDug>(Out, 1).Tdu.pl1, (Pnt{7, 5}));
    EXPECT_EQ(At<TDug>(Out, 1).Tdu.pl3, (Pnt{5, 5}));
    EXPECT_EQ(At<TDug>(Out, 1).tipns, 4);

    // Turn: a circle inside turns whole about the centre.
    Out.AllClear();
    okr.UglRN({0, 0}, Pi / 2, true);
    ASSERT_EQ(Out.Count(), 1);
    EXPECT_NEAR(At<TOkr>(Out, 0).TOk.XOC(), -5, 1e-12);
}

TEST_F(PrimitivesTest, RecordsAreByteExact)
{
    TLin lin(TPColor{0x112233, true}, 2, 1, 3, -1, LIN{{1, 2}, {3, 4}});
    EXPECT_EQ(Saved(lin).toHex(), QByteArray("0100" "33000000" "0200" "0100" "0300" "000000000000f0bf" "33221100" "01"
                                             "000000000000f03f" "0000000000000040" "0000000000000840"
                                             "0000000000001040"));
    // Line type 0 writes no width.
    TOkr okr(TPColor{0xFF, false}, 0, 5, OKR{{0, 0}, 2});
    EXPECT_EQ(Saved(okr).toHex(), QByteArray("0200" "27000000" "0000" "0000000000000000" "ff000000" "00"
                                             "0000000000000000" "0000000000000000" "0000000000000040"));
    TDug arc(TPColor{0, false}, ltOwnWidth, 0, 0, 0.5, DUGA{true, {1, 0}, {0, 1}, {0, 0}});
    const QByteArray a = Saved(arc);
    EXPECT_EQ(a.size(), 6 + 68);
    EXPECT_EQ(a.toHex(), QByteArray("0300" "44000000" "0800" "0000" "0000" "000000000000e03f" "00000000" "00" "01"
                                    "000000000000f03f" "0000000000000000" "0000000000000000" "000000000000f03f"
                                    "0000000000000000" "0000000000000000"));
    TPnt p(Red, {1, 1});
    EXPECT_TRUE(Saved(p).isEmpty());
}

TEST_F(PrimitivesTest, PlainDrawingShowsLinesAndErasesRubber)
{
    // Lines are drawn by the geometry commands through the hooks.
    TDraftHooksScope hooks(&DraftCommandHooks());
    DraftState().PaintHeight = 99;
    DraftState().PixPerMmX = DraftState().PixPerMmY = 1;
    DraftState().OknoMmX = 100;
    DraftState().OknoMmY = 99;
    UpdateWindowBounds();   // arcs and circles are drawn within the window
    TImageTarget t(100, 100);
    TLin hidden(Red, ltConstruction, 0, 0, -1, LIN{{10, 10}, {90, 10}});
    hidden.Draw();
    EXPECT_TRUE(t.Blank());
    TLin lin(Red, 1, 0, 0, -1, LIN{{10, 10}, {90, 10}});
    lin.Draw();
    EXPECT_FALSE(t.Blank(QRect(40, 87, 20, 5)));
    lin.Delete();
    EXPECT_TRUE(t.Blank());
    TDug arc(Red, 3, 0, 0, -1, DUGA{true, {70, 50}, {30, 50}, {50, 50}});
    arc.Draw();
    EXPECT_FALSE(t.Blank(QRect(45, 25, 10, 8)));   // its top, 20 above the centre
    EXPECT_TRUE(t.Blank(QRect(45, 65, 10, 10)));   // nothing below the centre
    arc.Delete();
    // A rubber preview drawn twice is gone.
    TOkr okr(Red, 1, -1, OKR{{50, 50}, 20});
    okr.Affin(false, 0, 50, 50, 1, {50, 50}, false);
    EXPECT_FALSE(t.Blank());
    okr.Affin(false, 0, 50, 50, 1, {50, 50}, false);
    EXPECT_TRUE(t.Blank());
    DraftState().PaintHeight = 0;
    DraftState().PixPerMmX = DraftState().PixPerMmY = 96 / 25.4;
    DraftState().OknoMmX = DraftState().OknoMmY = 0;
    UpdateWindowBounds();
}

TEST_F(PrimitivesTest, ConstructionLinesLeaveTheFindOutputsAlone)
{
    // A search keeps its best answer so far in the outputs; an element that
    // never matches must not touch them.
    std::vector<std::unique_ptr<TElement>> kinds;
    kinds.push_back(std::make_unique<TLin>(Red, ltConstruction, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
    kinds.push_back(std::make_unique<TOkr>(Red, ltConstruction, -1, OKR{{0, 0}, 5}));
    kinds.push_back(std::make_unique<TDug>(Red, ltConstruction, 0, 0, -1, DUGA{true, {5, 0}, {0, 5}, {0, 0}}));
    for (auto &e : kinds) {
        SCOPED_TRACE(int(e->nom));
        double dist = 2.5;
        Pnt foot{7, 8};
        int index = 3;
        e->Find({}, Pnt{1, 1}, dist, foot, index);
        EXPECT_EQ(dist, 2.5);
        EXPECT_EQ(foot, (Pnt{7, 8}));
        EXPECT_EQ(index, 3);
        // The same element as a main line answers.
        e->tipl = 1;
        e->Find({}, Pnt{1, 1}, dist, foot, index);
        EXPECT_LT(dist, 5);
    }
}

TEST_F(PrimitivesTest, CopySnapsNearZeroCoordinatesInTheSourceToo)
{
    TLin line(Red, 1, 0, 0, -1, LIN{{1e-10, 5}, {3, -1e-9}});
    TOkr circle(Red, 1, -1, OKR{{-1e-10, 1e-9}, 2});
    TDug arc(Red, 1, 0, 0, -1, DUGA{true, {2, 1e-10}, {-1e-10, 2}, {1e-10, -1e-10}});
    std::unique_ptr<TElement> c;

    line.Copy(c);
    const LIN l{{0, 5}, {3, 0}};
    EXPECT_EQ(static_cast<TLin &>(*c).Tli, l);
    EXPECT_EQ(line.Tli, l);
    EXPECT_EQ(line.tc, (Pnt{1.5, 2.5}));

    circle.Copy(c);
    EXPECT_EQ(static_cast<TOkr &>(*c).TOk.pl1, (Pnt{0, 0}));
    EXPECT_EQ(circle.TOk.pl1, (Pnt{0, 0}));
    EXPECT_EQ(circle.t3, (Pnt{0, 2}));

    // An arc's ends snap; its centre is kept as it was.
    arc.Copy(c);
    const TDug &a = static_cast<TDug &>(*c);
    for (const TDug *d : {&a, static_cast<const TDug *>(&arc)}) {
        EXPECT_EQ(d->Tdu.pl1, (Pnt{2, 0}));
        EXPECT_EQ(d->Tdu.pl2, (Pnt{0, 2}));
        EXPECT_EQ(d->Tdu.pl3, (Pnt{1e-10, -1e-10}));
    }
    EXPECT_EQ(arc.tc, a.tc);

    // Larger coordinates are kept in both.
    TLin kept(Red, 1, 0, 0, -1, LIN{{2e-9, 5}, {3, 4}});
    kept.Copy(c);
    EXPECT_EQ(kept.Tli.pl1.xp, 2e-9);
    EXPECT_EQ(static_cast<TLin &>(*c).Tli.pl1.xp, 2e-9);
}
