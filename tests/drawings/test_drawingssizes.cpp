// Chains of hole dimensions: points from hole groups, the hole dimensioned
// at each point, where the overall dimensions go, the spreading of chains
// between opposite sides, their room and their base points.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsDrawersSizes.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/gprdat.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "platform/SysUtils.h"

using namespace drawings;

namespace {

// Builds chains of hole dimensions from hand-made holes and checks them from the collecting of
// points to the placing of whole chains around a view. The fixture makes and owns the holes, and
// sets the draft scale and text height that the expected room values rest on. Tests put chains
// into the side groups of a TSizesList, either through AddSizeFromHoles or ready-made with Chain,
// and then call the step under test. Steps that look at the view's outline need its bounds first,
// either in the group's Bounds or as the argument of ArrangeSizes.
class DrawingsSizes : public DrawingsTest
{
protected:
    // A front hole at (X, Y), used unless Unused (its fastener hole left out).
    TDrilledHole *Hole(double X, double Y, bool Unused = false, const TVector3d &Dir = TVector3d(0, 0, -1),
                       THoleDrillMode Mode = hdmBlind)
    {
        // The vector owns the hole through a unique_ptr, so this plain pointer stays good when
        // later calls make the vector grow.
        THole *fh = FFastHoles.emplace_back(std::make_unique<THole>()).get();
        // A Tag of -1 marks the fastener hole as left out; 0 marks it as used.
        fh->Tag = Unused ? -1 : 0;
        auto h = std::make_unique<TDrilledHole>(nullptr, nullptr);
        h->OldHole = fh;
        h->Position = TVector3d(X, Y, 0);
        h->Direction = Dir;
        h->DrillMode = Mode;
        h->SetDiameter(5);
        h->Depth = 10;
        FHoles.push_back(std::move(h));
        return FHoles.back().get();
    }
    // A chain of Group from holes at the given points.
    std::unique_ptr<TSize> Chain(TSizedGroup Group, std::initializer_list<std::pair<double, double>> Points)
    {
        // Each pair opens its own point with a single hole, even where two coordinates are equal,
        // so nothing is joined here as it would be by AddSizeFromHoles.
        auto s = std::make_unique<TSize>(Group);
        for (const auto &[x, y] : Points)
            s->AddNew()->AddHole(*Hole(x, y));
        return s;
    }
    // Lists the x values in the order the point stores its holes, so comparing the result also
    // checks that order.
    static std::vector<double> Xs(const TSizePoint &P)
    {
        std::vector<double> r;
        for (int i = 0; i < P.Count(); ++i)
            r.push_back(P[i]->Position.x);
        return r;
    }
    TCreateDrawingsParamsDrawing &Set() { return *Params().ActiveSet()->Drawing; }

    // Declared before FHoles and so destroyed after it: the OldHole pointers of the drilled holes
    // never outlive the holes they point to.
    std::vector<std::unique_ptr<THole>> FFastHoles;
    std::vector<std::unique_ptr<TDrilledHole>> FHoles;
    // The gap of 2 * 3.5 / 2 = 3.5 expected in OverallDimensionsSidesAndRoom is worked out from
    // this value and the next. Changing either means working out the room values again.
    TDraftValueScope<double> FMstb{DraftState().mstb, 2};
    TDraftValueScope<double> FHtx{DraftState().ParRazmer80.htxtrn, 3.5};
};

} // namespace

TEST_F(DrawingsSizes, PointsFromHoles)
{
    struct TCase
    {
        const char *Name;
        TSizedGroup Group;
        std::vector<std::tuple<double, double, bool>> Holes;   // x, y, unused
        std::vector<std::vector<double>> Points;               // the x of each point's holes
    };
    // The holes of the first row are out of order on purpose. Sorted by x they are 32, 32.0005 and
    // 64: the first two are 0.0005 apart and share a point, and 64 opens the second. In the left
    // row sorting goes by y, so the hole at y 10 comes first, then those at 30 and 30.0004.
    const TCase cases[] = {
        {"holes within 0.001 share a point", sTop, {{64, 0, false}, {32.0005, 10, false}, {32, 20, false}},
         {{32, 32.0005}, {64}}},
        {"a left-out hole opens no point", sTop, {{10, 0, true}, {20, 0, false}}, {{20}}},
        {"a left-out hole joins the used one before it", sBottom, {{20, 0, false}, {20.0002, 5, true}, {40, 0, false}},
         {{20, 20.0002}, {40}}},
        {"nothing used, no chain", sTop, {{10, 0, true}}, {}},
        {"a left chain measures y", sLeft, {{5, 30, false}, {9, 30.0004, false}, {5, 10, false}},
         {{5}, {5, 9}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh list for each case, so the side holds either no chain or just the one made here.
        TSizesList list;
        TGroupSizes &side = *list.GetSizesGroup(c.Group);
        std::vector<TDrilledHole *> holes;
        for (const auto &[x, y, unused] : c.Holes)
            holes.push_back(Hole(x, y, unused));
        side.AddSizeFromHoles(holes);
        // With no used hole the side gets no chain at all, not an empty one, so there is no
        // side[0] to look at.
        if (c.Points.empty()) {
            EXPECT_EQ(side.Count(), 0);
            continue;
        }
        ASSERT_EQ(side.Count(), 1);
        const TSize &s = *side[0];
        EXPECT_EQ(s.Group, c.Group);
        ASSERT_EQ(s.Count(), int(c.Points.size()));
        for (int i = 0; i < s.Count(); ++i)
            EXPECT_EQ(Xs(*s[i]), c.Points[size_t(i)]) << "point " << i;
        // The points hold copies; the caller's list is left sorted.
        EXPECT_NE((*s[0])[0], holes.front());
        // Sorting follows the axis the side measures, x for top and bottom and y for left and
        // right. A caller that needs its own order must keep a copy.
        EXPECT_TRUE(std::is_sorted(holes.begin(), holes.end(), TSorterHoles(SizedGroupAxis(c.Group))));
    }
}

TEST_F(DrawingsSizes, EdgeHolesAlongTheSideAreSkipped)
{
    // An edge hole drilled along x sits on a top chain's axis: no point.
    TSizesList list;
    std::vector<TDrilledHole *> holes{Hole(0, 5, false, TVector3d(1, 0, 0)), Hole(50, 5)};
    list.TopList().AddSizeFromHoles(holes);
    // Only the hole at x 50 is left to make a point; the one at x 0 is drilled along the axis
    // being measured.
    ASSERT_EQ(list.TopList().Count(), 1);
    EXPECT_EQ(list.TopList()[0]->Count(), 1);
    // Across the side (drilled along y) it is dimensioned.
    std::vector<TDrilledHole *> across{Hole(20, 0, false, TVector3d(0, 1, 0)), Hole(50, 5)};
    // A second call on the same side adds a second chain and does not extend the first, hence
    // index 1 below.
    list.TopList().AddSizeFromHoles(across);
    EXPECT_EQ(list.TopList()[1]->Count(), 2);
}

TEST_F(DrawingsSizes, RepresentativeHoleOfAPoint)
{
    // One point of a left chain: holes at one y, x 30, 10, 20.
    const struct
    {
        TSizedGroup Group;
        bool Immediate;
        double X;
    } cases[] = {
        {sLeft, true, 10}, {sRight, true, 30}, {sLeft, false, 30}, {sRight, false, 10},
        {sBottom, true, 10}, {sTop, true, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Group) << (c.Immediate ? " immediate" : ""));
        // The flag picks which end of the point is dimensioned. When set, left and bottom take the
        // smallest cross coordinate (10), right and top the largest (30). When cleared, left and
        // right change places.
        Set().DrawFastImmediate = c.Immediate;
        // A top or bottom point shares x and differs in y: the same holes turned.
        const bool horiz = SizedGroupIsHorizontal(c.Group);
        TSize s(c.Group);
        TSizePoint *p = s.AddNew();
        // The smallest value is put in the middle of the order, so taking simply the first or the
        // last hole added would fail the rows that expect 10.
        for (double v : {30.0, 10.0, 20.0})
            p->AddHole(*Hole(horiz ? 5 : v, horiz ? v : 5));
        s.CalcSizedHoles();
        ASSERT_EQ(s.SizedHoles.Count(), 1);
        const TVector3d &pos = s.SizedHoles[0]->Position;
        EXPECT_DOUBLE_EQ(horiz ? pos.y : pos.x, c.X);
    }
    // A point without holes has nothing to stand for it, and CalcSizedHoles reports that with an
    // exception. The try block is used so that the message can be compared too.
    TSize empty(sTop);
    empty.AddNew();
    try {
        empty.CalcSizedHoles();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("SPoint.Count = 0"));
    }
}

TEST_F(DrawingsSizes, CopiesMergesAndOrders)
{
    auto a = Chain(sTop, {{10, 0}, {30, 0}});
    a->Height = 7;
    a->CalcSizedHoles();
    // Copied after CalcSizedHoles, so the chosen holes and the height must come across as well as
    // the points.
    auto copy = a->CreateCopy();
    EXPECT_EQ(copy->Group, sTop);
    EXPECT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->SizedHoles.Count(), 2);
    EXPECT_EQ(copy->Height, 7);
    // Different addresses: the copy has points of its own.
    EXPECT_NE((*copy)[0], (*a)[0]);

    // Merge joins points of one x (within 0.001), appends the others.
    auto b = Chain(sTop, {{30.0004, 9}, {5, 0}});
    // Chain a holds 10 and 30, b holds 30.0004 and 5. The first joins the point at 30, the second
    // is appended, which gives three points with four holes, unsorted until SortSizePoints.
    a->Merge(*b);
    ASSERT_EQ(a->Count(), 3);
    EXPECT_EQ(Xs(*(*a)[1]), (std::vector<double>{30, 30.0004}));
    EXPECT_EQ(a->GetRealCountHoles(), 4);
    a->SortSizePoints();
    EXPECT_EQ(Xs(*(*a)[0]), (std::vector<double>{5}));
    EXPECT_EQ(Xs(*(*a)[1]), (std::vector<double>{10}));
    // Assign does not clear the target: the 3 points already there and the 2 of b make 5, with no
    // joining of equal x.
    a->Assign(*b);
    EXPECT_EQ(a->Count(), 5);

    // MoveItems of A, B, C gives C, B, A, each keeping its side.
    TSizesList list;
    TGroupSizes &src = list.TopList();
    src.Add(Chain(sTop, {{1, 0}}));
    src.Add(Chain(sBottom, {{2, 0}}));
    src.Add(Chain(sTop, {{3, 0}}));
    TGroupSizes &dst = list.LeftList();
    dst.MoveItems(src);
    EXPECT_EQ(src.Count(), 0);
    ASSERT_EQ(dst.Count(), 3);
    EXPECT_EQ((*dst[0])[0]->Items(0)->Position.x, 3);
    EXPECT_EQ((*dst[1])[0]->Items(0)->Position.x, 2);
    EXPECT_EQ(dst[1]->Group, sBottom);
    EXPECT_EQ((*dst[2])[0]->Items(0)->Position.x, 1);

    // SortSizes: most points first, equal counts keep their order.
    TGroupSizes &side = list.BottomList();
    side.Add(Chain(sBottom, {{1, 0}}));
    side.Add(Chain(sBottom, {{2, 0}, {3, 0}}));
    side.Add(Chain(sBottom, {{4, 0}}));
    side.Add(Chain(sBottom, {{5, 0}, {6, 0}, {7, 0}}));
    // The point counts are 1, 2, 1 and 3. The chains starting at 1 and 4 tie and must stay in that
    // order, so the sort has to be stable.
    side.SortSizes();
    std::vector<double> firsts;
    for (int i = 0; i < side.Count(); ++i)
        firsts.push_back((*side[i])[0]->Items(0)->Position.x);
    EXPECT_EQ(firsts, (std::vector<double>{5, 2, 1, 4}));
}

TEST_F(DrawingsSizes, OverallDimensionsSidesAndRoom)
{
    struct TCase
    {
        int Top, Bottom, Left, Right;
        TSizedBase Expected;
    };
    // Of each opposite pair the side with fewer chains gets the overall dimension; a tie goes to
    // the bottom and to the left. With 1 on top, 2 at the bottom, 2 left and 1 right, the answer
    // is top and right.
    const TCase cases[] = {
        {3, 1, 0, 0, {sBottom, sLeft}},
        {2, 2, 1, 1, {sBottom, sLeft}},
        {1, 2, 2, 1, {sTop, sRight}},
        {0, 0, 0, 1, {sBottom, sLeft}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Top << c.Bottom << c.Left << c.Right);
        TSizesList list;
        for (auto [side, n] : {std::pair{sTop, c.Top}, {sBottom, c.Bottom}, {sLeft, c.Left}, {sRight, c.Right}})
            for (int i = 0; i < n; ++i)
                list.GetSizesGroup(side)->Add(Chain(side, {{1, 1}}));
        EXPECT_EQ(list.GetGabSizesPos(), c.Expected);
        EXPECT_EQ(list.Count(), c.Top + c.Bottom + c.Left + c.Right);
    }
    // Pins the bit of each side: 10 is 8 + 2 and 20 is 16 + 4, so the two sets have no bit in
    // common.
    EXPECT_EQ(TSizedBase({sLeft, sTop}).Bits, 10);
    EXPECT_EQ(TSizedBase({sRight, sBottom}).Bits, 20);

    // Room: the heights, the overall dimension's gap on its side when the set
    // draws it, the offset gap on the left and top.
    const double a = 2 * 3.5 / 2;
    TSizesList list;
    // The top heights add up to 10 and the bottom has 5. Two chains against one also send the
    // overall dimension to the bottom, and the empty left and right tie, which sends it to the
    // left.
    list.TopList().Add(Chain(sTop, {{1, 1}}))->Height = 4;
    list.TopList().Add(Chain(sTop, {{1, 1}}))->Height = 6;
    list.BottomList().Add(Chain(sBottom, {{1, 1}}))->Height = 5;
    // Overall dimensions go to the bottom and the left.
    const struct
    {
        TSizedGroup Side;
        TGabaritSize Gab;
        bool Offs, AddGab;
        double Expected;
    } rooms[] = {
        {sTop, gsDetail, false, false, 10},       {sTop, gsDetail, true, false, 10 + a},
        {sTop, gsDetail, true, true, 10 + a},     {sBottom, gsDetail, true, true, 5 + a},
        {sBottom, gsNone, true, true, 5},         {sBottom, gsBlank, false, true, 5 + a},
        {sLeft, gsDetail, true, true, 2 * a},     {sRight, gsDetail, true, true, 0},
    };
    // With a = 3.5, the left has no chains but takes both gaps, 7 in all. The bottom takes only
    // the overall one, 5 + 3.5 = 8.5, and loses it under gsNone.
    for (const auto &r : rooms) {
        SCOPED_TRACE(testing::Message() << int(r.Side) << int(r.Gab) << r.Offs << r.AddGab);
        Set().GabaritSize = r.Gab;
        EXPECT_DOUBLE_EQ(list.GetSizesGroup(r.Side)->GetAllSizeHeight(r.Offs, r.AddGab), r.Expected);
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // sNil has no group, so a caller that may pass it must check for null.
    EXPECT_EQ(list.GetSizesGroup(sNil), nullptr);
}

TEST_F(DrawingsSizes, BasePoints)
{
    TSizesList list;
    TBoundRect4P b;
    b.Left = {0, 50};
    b.Right = {100, 40};
    b.Top = {30, 80};
    b.Bottom = {60, 0};
    struct TCase
    {
        TSizedGroup Side;
        TSizedBase Gab;
        Pnt Start, Base, Opposite;
    };
    // In the first row the overall dimension is on top, so a left chain starts at the Top point
    // (30, 80). The base keeps that y and lies 10 outside the left bound, x = 0 - 10, and the
    // opposite point is Bottom.
    const TCase cases[] = {
        {sLeft, {sTop, sLeft}, {30, 80}, {-10, 80}, {60, 0}},
        {sLeft, {sBottom, sLeft}, {60, 0}, {-10, 0}, {30, 80}},
        {sRight, {sTop, sRight}, {30, 80}, {110, 80}, {60, 0}},
        {sTop, {sBottom, sLeft}, {0, 50}, {0, 90}, {100, 40}},
        {sTop, {sBottom, sRight}, {100, 40}, {100, 90}, {0, 50}},
        {sBottom, {sTop, sLeft}, {0, 50}, {0, -10}, {100, 40}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Side));
        TGroupSizes &g = *list.GetSizesGroup(c.Side);
        // GetBasePoints works from the group's own Bounds, so they must be set before the call.
        g.Bounds = b;
        Pnt start, base, opposite;
        g.GetBasePoints(c.Gab, 10, start, base, opposite);
        EXPECT_EQ(std::pair(start.xp, start.yp), std::pair(c.Start.xp, c.Start.yp));
        EXPECT_EQ(std::pair(base.xp, base.yp), std::pair(c.Base.xp, c.Base.yp));
        EXPECT_EQ(std::pair(opposite.xp, opposite.yp), std::pair(c.Opposite.xp, c.Opposite.yp));
    }
}

TEST_F(DrawingsSizes, ArrangeSizesSpreadsChains)
{
    Set().DrawFastImmediate = true;
    TBoundRect4P b;
    b.Left = {0, 50};
    b.Right = {600, 50};
    b.Top = {300, 400};
    b.Bottom = {300, 0};
    {
        SCOPED_TRACE("a chain near the top edge goes to the empty top");
        TSizesList list;
        // At y 390 the chain is 10 from the top edge at 400 and 390 from the bottom one.
        list.BottomList().Add(Chain(sBottom, {{100, 390}, {200, 390}}));
        list.ArrangeSizes(b);
        EXPECT_EQ(list.TopList().Count(), 1);
        EXPECT_EQ(list.BottomList().Count(), 0);
        // It keeps the side it was made for.
        EXPECT_EQ(list.TopList()[0]->Group, sBottom);
    }
    {
        SCOPED_TRACE("ties go to the bottom and to the right");
        TSizesList list;
        // y 200 is halfway between 0 and 400, and x 300 in the next line halfway between 0 and
        // 600, so distance alone decides neither.
        list.TopList().Add(Chain(sTop, {{100, 200}}));
        list.LeftList().Add(Chain(sLeft, {{300, 100}}));
        list.ArrangeSizes(b);
        EXPECT_EQ(list.BottomList().Count(), 1);
        EXPECT_EQ(list.TopList().Count(), 0);
        EXPECT_EQ(list.RightList().Count(), 1);
        EXPECT_EQ(list.LeftList().Count(), 0);
    }
    {
        SCOPED_TRACE("the chains already on a side cost room");
        // A point a little above the middle would go to the top, but the
        // chain already there costs 2 htxtrn of paper per point.
        TSizesList list;
        // y 201 is 199 from the top and 201 from the bottom. That lead of 2 is too small to pay
        // for the room of the three-point chain.
        list.TopList().Add(Chain(sTop, {{100, 201}}));
        list.TopList().Add(Chain(sTop, {{100, 398}, {200, 398}, {300, 398}}));
        list.ArrangeSizes(b);
        ASSERT_EQ(list.TopList().Count(), 1);
        EXPECT_EQ(list.TopList()[0]->Count(), 3);
        EXPECT_EQ(list.BottomList().Count(), 1);
    }
    {
        TSizesList list;
        list.TopList().Add(Chain(sTop, {{100, 399}, {200, 399}, {300, 399}}));
        // 4 from the top against 396 from the bottom: here the lead outweighs the room taken by
        // the first chain, so both stay. The chain at y 2 moves down.
        list.TopList().Add(Chain(sTop, {{100, 396}}));
        list.TopList().Add(Chain(sTop, {{100, 2}}));
        list.ArrangeSizes(b);
        EXPECT_EQ(list.TopList().Count(), 2);
        EXPECT_EQ(list.BottomList().Count(), 1);
    }
}
