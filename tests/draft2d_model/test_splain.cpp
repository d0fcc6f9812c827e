// Splines: their points, the regeneration of their segments and their record.
#include "DraftFixtures.h"

#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeSplain.h"

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// A spline routine of the tests: a polyline through the points.
class TSplineHooks : public IDraftHooks
{
public:
    bool DrawSpline(int LineType, const TPColor &Color, uint16_t, std::span<const double> X, std::span<const double> Y,
                    double Width) override
    {
        ++Calls;
        LastX.assign(X.begin(), X.end());
        for (size_t i = 1; i < X.size(); ++i)
            AddLin(OutBufer(), Color, LineType, 0, 0, Width, LIN{{X[i - 1], Y[i - 1]}, {X[i], Y[i]}});
        return true;
    }
    void AddSnapPoint(int Kind, const Pnt &P) override { Snaps.push_back({Kind, P}); }

    int Calls = 0;
    std::vector<double> LastX;
    std::vector<std::pair<int, Pnt>> Snaps;
};

const std::vector<double> Xs{0, 1, 2, 3};
const std::vector<double> Ys{0, 1, 0, 1};

class SplainTest : public DraftModelTest
{
protected:
    void SetUp() override
    {
        DraftState().DrawOff = true;
        DraftState().OutBufer = &Out;
        Saved = DraftState().KomPoints;
    }
    void TearDown() override
    {
        DraftState().KomPoints = Saved;
        DraftModelTest::TearDown();
    }
    // A spline whose segments the routine made; the result buffer is put
    // back to Out.
    TSplain &Make(TOblBufer &B)
    {
        TSplain *s = AddSplain(&B, TPColor{0xFF, false}, 1, 2, 4, Xs, Ys);
        DraftState().OutBufer = &Out;
        s->Regenerate();
        return *s;
    }

    TOblBufer Layer{1};
    TOblBufer Out{TempLayerNumber};
    std::array<Pnt, 11> Saved{};
};

} // namespace

TEST_F(SplainTest, PointsAreLimitedAndOfferedAsSnapPoints)
{
    std::vector<double> many(60);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = double(i);
    TSplain *s = AddSplain(&Layer, {}, 1, 0, 60, many, many);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->countspl, 50);
    EXPECT_EQ(s->masx[49], 49);
    EXPECT_EQ(AddSplain(nullptr, {}, 1, 0, 3, many, many), nullptr);
    // Fewer given than counted: only those.
    EXPECT_EQ(AddSplain(&Layer, {}, 1, 0, 10, std::span(many).first(3), many)->countspl, 3);

    TSplineHooks hooks;
    TDraftHooksScope scope(&hooks);
    TSplain &sp = Make(Layer);
    EXPECT_EQ(sp.NestedBufer()->Count(), 3);
    sp.DaiPnt(2);
    ASSERT_EQ(hooks.Snaps.size(), 4u);
    EXPECT_EQ(hooks.Snaps[3].second, (Pnt{1.5, 0.5}));
    EXPECT_EQ(hooks.Snaps[3].first, 1);
}

TEST_F(SplainTest, NewSplineReceivesTheFollowingElements)
{
    // Made in a layer: its nested buffer takes what the caller adds next.
    TSplain *s = AddSplain(&Layer, TPColor{0xFF, false}, 1, 2, 4, Xs, Ys);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(OutBufer(), s->NestedBufer());
    AddLin(OutBufer(), {}, 1, 0, 0, -1, LIN{{0, 0}, {1, 1}});
    EXPECT_EQ(s->NestedBufer()->Count(), 1);
    EXPECT_EQ(Layer.Count(), 1);
    TSplain *t = InsertSplain(&Layer, 0, {}, 1, 0, 2, Xs, Ys);
    EXPECT_EQ(OutBufer(), t->NestedBufer());
    EXPECT_EQ(Layer.Items(0), t);
    // Without a buffer nothing is made and the result buffer stays.
    EXPECT_EQ(AddSplain(nullptr, {}, 1, 0, 3, Xs, Ys), nullptr);
    EXPECT_EQ(OutBufer(), t->NestedBufer());
}

TEST_F(SplainTest, ColourChangeRegeneratesOnlyWhenSomethingChanged)
{
    TSplain *s = AddSplain(&Layer, TPColor{0xFF, false}, 1, 2, 4, Xs, Ys);
    // Without a spline routine the stored segments stay.
    AddLin(s->NestedBufer(), {}, 1, 0, 0, -1, LIN{{0, 0}, {3, 1}});
    EXPECT_TRUE(s->NewTL_Color(2, TPColor{0xFF00, false}));
    EXPECT_EQ(s->NestedBufer()->Count(), 1);

    TSplineHooks hooks;
    TDraftHooksScope scope(&hooks);
    EXPECT_FALSE(s->NewTL_Color(2, TPColor{0xFF00, false}));
    EXPECT_EQ(hooks.Calls, 0);
    EXPECT_TRUE(s->NewTL_Color(-1, TPColor{0xFF0000, false}));
    EXPECT_EQ(hooks.Calls, 1);
    ASSERT_EQ(s->NestedBufer()->Count(), 3);
    EXPECT_EQ(s->NestedBufer()->Items(0)->ColorEl.Color, 0xFF0000u);
}

TEST_F(SplainTest, EditsMoveThePointsOfACopy)
{
    TSplineHooks hooks;
    TDraftHooksScope scope(&hooks);
    TSplain &s = Make(Layer);
    // A window over the last two points only.
    DraftState().KomPoints[1] = {1.5, -1};
    DraftState().KomPoints[2] = {5, 5};
    s.LinRN(true, 0, 10);
    ASSERT_EQ(Out.Count(), 1);
    auto &moved = static_cast<TSplain &>(*Out.Items(0));
    EXPECT_EQ(moved.masy[1], 1);
    EXPECT_EQ(moved.masy[2], 10);
    EXPECT_EQ(moved.masy[3], 11);
    // The curve is made anew through all four points.
    EXPECT_EQ(hooks.LastX.size(), 4u);
    ASSERT_EQ(moved.NestedBufer()->Count(), 3);
    EXPECT_EQ(static_cast<TLin *>(moved.NestedBufer()->Items(2))->Tli.pl2, (Pnt{3, 11}));

    // A turn leaves the source's points as they were.
    s.UglRN({0, 0}, std::numbers::pi, true);
    ASSERT_EQ(Out.Count(), 2);
    EXPECT_EQ(s.masx[3], 3);
    EXPECT_NEAR(static_cast<TSplain &>(*Out.Items(1)).masx[3], -3, 1e-12);

    // A transformed copy carries transformed points.
    s.Affin(false, 0, 10, 0, 2, {0, 0}, true);
    ASSERT_EQ(Out.Count(), 3);
    auto &scaled = static_cast<TSplain &>(*Out.Items(2));
    EXPECT_EQ(scaled.masx[3], 16);
    EXPECT_EQ(scaled.NestedBufer()->Count(), 3);
}

TEST_F(SplainTest, RecordIsByteExact)
{
    TSplain s(TPColor{0x10, false}, 1, 3, std::vector<double>{1, 2}, std::vector<double>{3, 4});
    TMemoryStream m;
    TVtStreamWrapper w(&m);
    s.SaveToFile(w, 100);
    const QByteArray b = m.ToByteArray();
    // Header, then line type, width, colour, type, count, 50 + 50 Doubles;
    // no segments: the filler record.
    ASSERT_EQ(b.size(), 6 + 2 + 8 + 5 + 2 + 2 + 800 + 6);
    EXPECT_EQ(b.left(25).toHex(), QByteArray("0d00" "00000000" "0100" "000000000000f0bf" "10000000" "00" "0300" "0200"));
    EXPECT_EQ(b.mid(25, 16).toHex(), QByteArray("000000000000f03f" "0000000000000040"));
    EXPECT_EQ(b.mid(25 + 400, 8).toHex(), QByteArray("0000000000000840"));
    EXPECT_EQ(b.right(6).toHex(), QByteArray("000000000000"));
}
