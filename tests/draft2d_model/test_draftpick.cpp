// Picking over real layers: kind sets, composites and blocks, estimates,
// ties, the base layer, the ortho refinement, characteristic points and
// crossings.
#include "draft2d/model/DraftPick.h"

#include "draft2d/model/geom.h"
#include "draft2d/model/gprdatSmeta.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <gtest/gtest.h>

#include "ScreenFixtures.h"

#include <cmath>

namespace {

const TPColor Black{};

class Picking : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Doc.Activate();
    }
    void TearDown() override
    {
        DraftState().Ortho = true;
        ScreenTest::TearDown();
    }
    TOblBufer &Layer() { return *Doc.TekBufer(); }
    TOblBufer &Base() { return *Doc.TekView()->Items(0); }
    static void Line(TOblBufer &B, double x1, double y1, double x2, double y2)
    {
        ASSERT_TRUE(AddLin(&B, Black, 1, 0, 0, 0, LIN{{x1, y1}, {x2, y2}}));
    }
    static Primitiv Pick(TOblBufer &B, std::initializer_list<int> Kinds, const Pnt &P)
    {
        Primitiv r;
        FindNearestElem(B, MakeElemKinds(Kinds), P, r);
        return r;
    }

    TOblOkn Doc{QString(), 1};
};

TEST_F(Picking, KindSetsChooseWhatIsFound)
{
    TOblBufer &l = Layer();
    ASSERT_TRUE(AddOkr(&l, Black, 1, 0, OKR{{0, 0}, 5}));   // 0
    Line(l, 20, 0, 30, 0);                                   // 1
    ASSERT_TRUE(AddPointElem({5.5, 0}));
    l.Add(TempBufer().Extract(0));                           // 2: a point
    TStrih *h = AddStrih(l, Black, 1, 3, 45);                // 3: a hatch
    Line(h->Structur, 4, -1, 6, -1);

    struct Case
    {
        std::initializer_list<int> Kinds;
        Pnt P;
        int Kind;    // npr found
        int Index;   // adres
    };
    const Case cases[] = {
        {{1}, {5, 0}, ekLin, 1},          // never the circle under the cursor
        {{2}, {5, 0}, ekOkr, 0},
        {{0}, {5.5, 0}, ekOkr, 0},        // anything but points and hatches
        {{0}, {5, -1}, ekOkr, 0},
        {{0, 4}, {5.5, 0}, ekPnt, 2},
        {{0, 6}, {5, -1}, ekStrih, 3},    // the hatch, by its boundary
        {{6}, {5, -1}, ekStrih, 3},
        {{0, 1, 33}, {5, 0}, ekLin, 1},   // kinds below 6 must be listed beside 0; 33 means nothing
        {{0, 1, 2}, {5, 0}, ekOkr, 0},
        {{7}, {5, 0}, 0, 0},
    };
    for (const Case &c : cases) {
        const Primitiv r = Pick(l, c.Kinds, c.P);
        EXPECT_EQ(r.npr, c.Kind) << *c.Kinds.begin() << " .. " << c.Kinds.size() << " at " << c.P.xp;
        if (r.npr) {
            EXPECT_EQ(r.adres, c.Index) << *c.Kinds.begin() << " .. " << c.Kinds.size() << " at " << c.P.xp;
        }
    }
    const Primitiv r = Pick(l, {1}, {5, 0});
    EXPECT_EQ(r.MIN, 15);
    EXPECT_EQ(r.pl, (Pnt{20, 0}));
    EXPECT_EQ(r.L, (LIN{{20, 0}, {30, 0}}));
    EXPECT_EQ(r.OblAdres, &l);
    EXPECT_EQ(r.adrsloy, 1);
    EXPECT_EQ(r.nomsl, DraftState().TekNomSl);

    // The line-type filter: only line types of the hatch set.
    DraftState().HatchLinePattern.fill(0);
    DraftState().HatchLinePattern[0] = 1 << 2;   // {2}
    EXPECT_EQ(Pick(l, {1, 2, 60}, {5, 0}).npr, 0);
    static_cast<TLin &>(*l.Items(1)).tipl = 2;
    EXPECT_EQ(Pick(l, {1, 2, 60}, {5, 0}).adres, 1);
    DraftState().HatchLinePattern.fill(0);
}

TEST_F(Picking, BlocksTextsAndEstimates)
{
    TOblBufer &l = Layer();
    Line(l, 0, 0, 10, 0);   // 0: a loose line
    TBlock *b = AddBlock(l, QStringLiteral("b"), false);   // 1
    Line(b->Structur, 0, 5, 10, 5);
    Line(b->Structur, 0, 8, 10, 8);

    // {15}: loose elements are not found; an element in a block gives the
    // block's place with the element's geometry.
    Primitiv r = Pick(l, {15}, {5, 0.5});
    ASSERT_EQ(r.npr, ekLin);
    EXPECT_EQ(r.OblAdres, &l);
    EXPECT_EQ(r.adres, 1);
    EXPECT_EQ(r.L, (LIN{{0, 5}, {10, 5}}));
    // Without 15 the nested element itself is reported.
    r = Pick(l, {1}, {5, 6});
    EXPECT_EQ(r.OblAdres, &b->Structur);
    EXPECT_EQ(r.adres, 0);
    EXPECT_EQ(r.adrsloy, 1);
    // With 115 blocks are skipped.
    EXPECT_EQ(Pick(l, {1, 115}, {5, 6}).adres, 0);

    // {5} on a text composite: its nearest single line.
    TTextrb *t = AddTextrb(l);   // 2
    for (double y : {30.0, 40.0, 50.0})
        ASSERT_TRUE(AddText(t->Structur, Black, QString(), false, 0, 3.5, 1, 0, 0, {0, y}, QStringLiteral("ТЕКСТ")));
    r = Pick(l, {5}, {2, 41});
    ASSERT_EQ(r.npr, ekText);
    EXPECT_EQ(r.OblAdres, &t->Structur);
    EXPECT_EQ(r.adres, 1);
    EXPECT_EQ(r.tt.tp, (Pnt{0, 40}));
    EXPECT_EQ(r.adrsloy, 2);

    // An estimate is taken at once however far, when asked for.
    l.Add(std::make_unique<TSmeta>());   // 3
    r = Pick(l, {1, 23}, {5, 0});
    EXPECT_EQ(r.npr, ekSmeta);
    EXPECT_EQ(r.adres, 3);
    EXPECT_EQ(Pick(l, {1}, {5, 0}).adres, 0);
}

TEST_F(Picking, TiesKeepTheEarlierAndTheCurrentLayer)
{
    TOblBufer &l = Layer();
    Line(l, 0, 2, 10, 2);
    Line(l, 0, -2, 10, -2);
    Primitiv r = Pick(l, {1}, {5, 0});
    EXPECT_EQ(r.adres, 0);
    EXPECT_EQ(r.MIN, 2);

    // The base layer: a tie within the tolerance loses, a nearer one wins.
    Line(Base(), 0, 1.9995, 10, 1.9995);
    FindElemUnderCursor(MakeElemKinds({1}), {5, 0}, true, r);
    EXPECT_EQ(r.nomsl, DraftState().TekNomSl);
    EXPECT_EQ(r.adres, 0);
    EXPECT_EQ(r.nomerwid, 1);
    Line(Base(), 0, 1, 10, 1);
    FindElemUnderCursor(MakeElemKinds({1}), {5, 0}, true, r);
    EXPECT_EQ(r.nomsl, 0);
    EXPECT_EQ(r.OblAdres, &Base());
    EXPECT_EQ(r.adres, 1);
    FindElemUnderCursor(MakeElemKinds({1}), {5, 0}, false, r);
    EXPECT_EQ(r.OblAdres, &l);

    // Nothing: the cursor point.
    FindElemUnderCursor(MakeElemKinds({2}), {5, 7}, true, r);
    EXPECT_EQ(r.npr, 0);
    EXPECT_EQ(r.pl, (Pnt{5, 7}));

    // The exclusion: never the element asked about.
    FindElemUnderCursorExcept(&l, 0, MakeElemKinds({1}), r, false, {5, 0});
    EXPECT_EQ(r.adres, 1);
    TOblBufer buf(TempLayerNumber);
    Line(buf, 0, 0, 1, 0);
    FindNearestInBuffer(buf, TElemKinds(), {5, 3}, r);
    EXPECT_EQ(r.OblAdres, &buf);
    EXPECT_EQ(r.MIN, 5);
}

TEST_F(Picking, OrthoSnapMovesThePointOntoTheSnapLine)
{
    TDraftState &s = DraftState();
    TOblBufer &l = Layer();
    Line(l, 52, -10, 52, 10);
    ASSERT_TRUE(AddOkr(&l, Black, 1, 0, OKR{{100, 0}, 10}));

    struct Case
    {
        bool Ortho;
        Pnt Cursor;
        Pnt Found;
        bool FlagAfter;
    };
    const Case cases[] = {
        {true, {51, 3}, {52, 0}, false},    // the vertical line at the horizontal through the base
        {false, {51, 3}, {52, 3}, true},    // ortho off: the foot, and the flag stays
        {true, {91.5, 2}, {90, 0}, false},  // a circle: the nearer crossing
    };
    for (const Case &c : cases) {
        s.Ortho = c.Ortho;
        s.OrthoZone = 7;
        Pnt q{50, 0.5};
        OrthoSnap({0, 0}, q);   // horizontal: q := (50, 0)
        ASSERT_TRUE(s.OrthoSnapped);
        Primitiv r;
        FindNearestElem(l, MakeElemKinds({1, 2}), c.Cursor, r);
        EXPECT_NEAR(r.pl.xp, c.Found.xp, 1e-9) << c.Cursor.xp;
        EXPECT_NEAR(r.pl.yp, c.Found.yp, 1e-9) << c.Cursor.xp;
        EXPECT_NEAR(r.MIN, std::hypot(c.Found.xp - c.Cursor.xp, c.Found.yp - c.Cursor.yp), 1e-9);
        EXPECT_EQ(s.OrthoSnapped, c.FlagAfter);
    }
}

TEST_F(Picking, CharacteristicPointsAndCrossings)
{
    TOblBufer &l = Layer();
    Line(l, 0, 0, 10, 0);
    ASSERT_TRUE(AddDug(&l, Black, 1, 0, 0, 0, DUGA{true, {30, 0}, {20, 10}, {20, 0}}));
    ASSERT_TRUE(AddOkr(&l, Black, 1, 0, OKR{{50, 0}, 3}));
    struct Case
    {
        Pnt P;
        bool Ends, Middles;
        double Scale;
        Pnt Q;
    };
    const Case cases[] = {
        {{1, 1}, true, false, 1, {0, 0}},
        {{4, 1}, false, true, 1, {5, 0}},
        {{4, 1}, true, false, 1, {0, 0}},
        {{21, 1}, true, false, 1, {20, 0}},                    // the arc's centre
        {{27, 8}, false, true, 1, {20 + 10 * std::cos(M_PI / 4), 10 * std::sin(M_PI / 4)}},
        {{49, 1}, false, false, 1, {50, 0}},                   // a circle's centre always
        {{19, 1}, true, false, 2, {10, 0}},                    // candidates at the view scale
    };
    for (const Case &c : cases) {
        Pnt q;
        ASSERT_TRUE(FindNearestCharPoint(l, c.P, q, c.Scale, c.Ends, c.Middles));
        EXPECT_NEAR(q.xp, c.Q.xp * c.Scale, 1e-9) << c.P.xp;
        EXPECT_NEAR(q.yp, c.Q.yp * c.Scale, 1e-9) << c.P.xp;
    }
    Pnt q;
    EXPECT_FALSE(FindNearestCharPoint(Base(), {0, 0}, q, 1, true, true));

    // The line under the cursor crossed by the circle of another view.
    Line(l, 40, 0, 60, 0);
    TOblWid *half = Doc.AddWid(0.5);
    ASSERT_TRUE(AddOkr(half->Items(1), Black, 1, 0, OKR{{90, 0}, 2}));   // sheet (45, 0) r 1
    bool found = false;
    FindNearestIntersection({44.5, 0.2}, q, found);
    ASSERT_TRUE(found);
    EXPECT_NEAR(q.xp, 44, 1e-9);
    EXPECT_NEAR(q.yp, 0, 1e-9);
    FindNearestIntersection({5, 30}, q, found);   // nothing there to cross
    EXPECT_FALSE(found);
}

} // namespace
