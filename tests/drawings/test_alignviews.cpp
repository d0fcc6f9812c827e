// The drawer aligner and the sheet layout, on drawers of fixed rectangles
// (each rectangle drawn as its diagonal).
#include "drawings/DrawingsAlignViews.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "drawings/DrawingsParams.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

using namespace drawings;

namespace {

// The lower left corner comes first, then the upper right, in the order TBoundRect2P takes them.
struct AlRect
{
    double x1, y1, x2, y2;
};

// One diagonal line has exactly the rectangle as its bounding box, so a single element per
// rectangle is enough. An empty list gives a drawer with nothing in it, which the layout tests use
// as an empty leaf.
std::unique_ptr<TCustomItemDrawer> AlDrawer(std::initializer_list<AlRect> Rects)
{
    auto d = std::make_unique<TCustomItemDrawer>();
    for (const AlRect &r : Rects)
        AppendLin(d->OblBufer(), TPColor{}, 1, 0, 0, 0, LIN{{r.x1, r.y1}, {r.x2, r.y2}});
    return d;
}

// What names the rectangle in a failure message, because the line reported is the same for each
// caller.
void AlExpectRect(const TBoundRect2P &R, double x1, double y1, double x2, double y2, const char *What)
{
    EXPECT_NEAR(R.BottomLeft.xp, x1, 1e-9) << What;
    EXPECT_NEAR(R.BottomLeft.yp, y1, 1e-9) << What;
    EXPECT_NEAR(R.TopRight.xp, x2, 1e-9) << What;
    EXPECT_NEAR(R.TopRight.yp, y2, 1e-9) << What;
}

class AlignViewsTest : public ::testing::Test
{
protected:
    // Gaps and sizes depend on the current scale, so each test starts at 1. A test that needs
    // another scale opens a scope of its own inside this one.
    TDraftValueScope<double> FScale{DraftState().mstb, 1.0};
};

} // namespace

// Alignment works only across the stacking direction: top and bottom items use H and leave y
// alone, left and right items use V and leave x alone. The moving box is 20 by 40, so "top, right"
// shifts it by 100 - 30 = 70 and "left, top" by 200 - 60 = 140.
TEST_F(AlignViewsTest, AlignmentAcrossTheStackingDirection)
{
    const TBoundRect2P frame(0, 0, 100, 200), moving(10, 20, 30, 60);
    struct Case
    {
        const char *Name;
        TAlign Align;
        TAlignment H;
        TVerticalAlignment V;
        double x, y;
    };
    using A = TAlign;
    using H = TAlignment;
    using V = TVerticalAlignment;
    // The client case centres both ways and ignores its left and top settings: the frame's centre
    // (50, 100) less the box's centre (20, 40) gives (30, 60). None and custom do not move at all.
    const Case cases[] = {
        {"top, right", A::alTop, H::taRightJustify, V::taAlignBottom, 70, 0},
        {"top, left", A::alTop, H::taLeftJustify, V::taAlignTop, -10, 0},
        {"bottom, centre", A::alBottom, H::taCenter, V::taAlignTop, 30, 0},
        {"left, top", A::alLeft, H::taRightJustify, V::taAlignTop, 0, 140},
        {"right, bottom", A::alRight, H::taCenter, V::taAlignBottom, 0, -20},
        {"left, centre", A::alLeft, H::taCenter, V::taVerticalCenter, 0, 60},
        {"client", A::alClient, H::taLeftJustify, V::taAlignTop, 30, 60},
        {"none", A::alNone, H::taLeftJustify, V::taAlignTop, 0, 0},
        {"custom", A::alCustom, H::taCenter, V::taVerticalCenter, 0, 0},
    };
    for (const Case &c : cases) {
        const Pnt p = TDrawersAligner::MoveItemAlignment(frame, moving, c.Align, c.H, c.V);
        EXPECT_EQ(p.xp, c.x) << c.Name;
        EXPECT_EQ(p.yp, c.y) << c.Name;
    }
}

// An alTop item goes below its source, and an alLeft item to the right of it, as the stack grows
// away from the named side. With gap 5 the top edge 120 comes to 100 - 5, a shift of -25; for
// alBottom the lower edge 110 comes to 140 + 5, a shift of 35.
TEST_F(AlignViewsTest, PlainOffsetBesideTheSource)
{
    auto src = AlDrawer({{0, 100, 50, 140}});
    auto mov = AlDrawer({{200, 110, 230, 120}});
    struct Case
    {
        TAlign Align;
        double x, y;
    };
    // For alLeft the left edge 200 comes to 50 + 5, a shift of -145; for alRight the right edge
    // 230 comes to 0 - 5, a shift of -235.
    for (const Case c : {Case{TAlign::alTop, 0, -25}, {TAlign::alBottom, 0, 35}, {TAlign::alLeft, -145, 0},
                         {TAlign::alRight, -235, 0}, {TAlign::alClient, 0, 0}}) {
        const Pnt p = TDrawersAligner::MoveItemOffset(*src, *mov, c.Align, 5, 0, false);
        EXPECT_EQ(p.xp, c.x) << int(c.Align);
        EXPECT_EQ(p.yp, c.y) << int(c.Align);
    }
}

// With the last argument true, the item first takes the plain shift from the source's whole box
// and then closes up towards the source until the gap to what it meets is left. The whole box here
// is (0, 50) to (30, 100), so the notch under the short block counts as occupied for the plain
// shift only.
TEST_F(AlignViewsTest, CloseFitting)
{
    // The source: a tall block on the left and a short one on the right.
    auto src = AlDrawer({{0, 50, 10, 100}, {20, 90, 30, 100}});
    {
        // Under the short block: it moves up until 5 below it.
        auto mov = AlDrawer({{20, 0, 30, 20}});
        const Pnt p = TDrawersAligner::MoveItemOffset(*src, *mov, TAlign::alTop, 5, 0, true);
        EXPECT_EQ(p.xp, 0);
        // The plain shift would be 50 - 5 - 20 = 25. Closing up brings the top edge to 85, which
        // is 5 below the short block's lower edge at 90.
        EXPECT_NEAR(p.yp, 65, 0.01);
    }
    {
        // Beside both: nothing is ever met, the whole approach less the gap.
        auto mov = AlDrawer({{40, 0, 50, 20}});
        const Pnt p = TDrawersAligner::MoveItemOffset(*src, *mov, TAlign::alTop, 5, 0, true);
        // Plain 25, approach 100 - 45 = 55.
        EXPECT_NEAR(p.yp, 25 + 55 - 5, 1e-9);
    }
    {
        // Touching at the plain shift with no gap: it stays there.
        auto mov = AlDrawer({{0, 0, 10, 20}});
        const Pnt p = TDrawersAligner::MoveItemOffset(*src, *mov, TAlign::alTop, 0, 0, true);
        EXPECT_EQ(p.yp, 30);
    }
    {
        // To the right of the source (alLeft), into the notch under the
        // short block.
        auto mov = AlDrawer({{100, 60, 130, 80}});
        // The item spans y from 60 to 80, so it passes under the short block, which starts at 90,
        // and meets only the tall one, whose right edge is at 10.
        const Pnt p = TDrawersAligner::MoveItemOffset(*src, *mov, TAlign::alLeft, 2, 0, true);
        // The plain shift puts it at x 32; it may come to 2 right of the tall block.
        EXPECT_NEAR(p.xp, 12 - 100, 0.01);
    }
}

// Close fitting is asked for, but the item has no extent along the direction of movement. The
// results are the plain ones: 50 - 5 - 0 = 45 down the sheet and 0 - 5 - 200 = -205 across it.
TEST_F(AlignViewsTest, CloseFittingWithoutExtentKeepsThePlainShift)
{
    auto src = AlDrawer({{0, 50, 10, 100}});
    // A horizontal line has no height to step by; a vertical one no width.
    auto flat = AlDrawer({{0, 0, 40, 0}});
    Pnt p = TDrawersAligner::MoveItemOffset(*src, *flat, TAlign::alTop, 5, 0, true);
    EXPECT_EQ(p.xp, 0);
    EXPECT_EQ(p.yp, 45);
    auto upright = AlDrawer({{200, 0, 200, 40}});
    p = TDrawersAligner::MoveItemOffset(*src, *upright, TAlign::alRight, 5, 0, true);
    EXPECT_EQ(p.xp, -205);
    EXPECT_EQ(p.yp, 0);
}

// The argument after the gap is the scale at which the moving item is measured; 0 takes the
// current one. The 10 high item then needs a shift of -50 in the first call and -10 in the second.
TEST_F(AlignViewsTest, MovingElementAtItsOwnScale)
{
    TDraftValueScope<double> scale(DraftState().mstb, 0.2);
    auto src = AlDrawer({{0, 0, 10, 100}});
    auto mov = AlDrawer({{0, 0, 10, 10}});
    // Measured at 1, divided by 0.2: 50 high.
    Pnt p = TDrawersAligner::MoveItemOffset(*src, *mov, TAlign::alTop, 0, 1, false);
    EXPECT_NEAR(p.yp, -50, 1e-9);
    p = TDrawersAligner::MoveItemOffset(*src, *mov, TAlign::alTop, 0, 0, false);
    EXPECT_NEAR(p.yp, -10, 1e-9);
    // Measuring at another scale must leave the current scale as it was.
    EXPECT_EQ(DraftState().mstb, 0.2);
}

namespace {

// A page of leaves stacked as told, drawers attached in leaf order.
struct AlPage
{
    TAlignViewsModelParams Params;
    std::vector<std::unique_ptr<TCustomItemDrawer>> Drawers;
    std::unique_ptr<TAlignViewsModel> Model;

    // The group keeps the parameters and the page keeps the drawer, which is tied to its leaf only
    // in Build.
    TAlignObjectParams *Leaf(TAlignObjectListParams &G, TAlign A, std::unique_ptr<TCustomItemDrawer> D)
    {
        TAlignObjectParams *p = G.AddObject(TAlignObjectType::otNone);
        p->SetAlign(A);
        Drawers.push_back(std::move(D));
        return p;
    }
    // Leaves and drawers are paired by index alone. Leaf must therefore be called in the order of
    // the tree walk, a group's leaves before those that follow the group, with one drawer for each
    // leaf.
    void Build()
    {
        Model = std::make_unique<TAlignViewsModel>(&Params);
        std::vector<TCustomAlignObject *> leaves;
        Model->GetAllItems(leaves);
        for (size_t i = 0; i < leaves.size(); ++i)
            leaves[i]->AsObject().Drawer = Drawers[i].get();
    }
};

} // namespace

// Sizes add up along the stack with a gap of 10 paper millimetres between neighbours, and take the
// maximum across it. Two tops give 50 + 10 + 30 = 90 high and 100 wide; without side items the
// centre band stays 0.
TEST_F(AlignViewsTest, GroupSizes)
{
    {
        AlPage page;
        page.Leaf(page.Params, TAlign::alTop, AlDrawer({{0, 0, 100, 50}}));
        page.Leaf(page.Params, TAlign::alTop, AlDrawer({{0, 0, 80, 30}}));
        page.Build();
        page.Model->CalcSizes();
        EXPECT_EQ(page.Model->MaxHeight, 90);
        EXPECT_EQ(page.Model->MaxWidth, 100);
        EXPECT_EQ(page.Model->FCenterMaxHeight, 0);
    }
    {
        AlPage page;
        page.Leaf(page.Params, TAlign::alTop, AlDrawer({{0, 0, 100, 50}}));
        page.Leaf(page.Params, TAlign::alTop, AlDrawer({{0, 0, 80, 30}}));
        page.Leaf(page.Params, TAlign::alLeft, AlDrawer({{0, 0, 40, 20}}));
        page.Leaf(page.Params, TAlign::alRight, AlDrawer({{0, 0, 60, 25}}));
        // Empty leaves take no space.
        page.Leaf(page.Params, TAlign::alLeft, AlDrawer({}));
        page.Leaf(page.Params, TAlign::alTop, AlDrawer({}));
        page.Build();
        page.Model->CalcSizes();
        // The side items stand next to each other: 40 + 10 + 60 = 110, wider than the widest top.
        // The band is as high as its tallest item, 25.
        EXPECT_EQ(page.Model->MaxWidth, 110);
        EXPECT_EQ(page.Model->FCenterMaxHeight, 25);
        // Two tops with their gap, the side band and the gap above it.
        EXPECT_EQ(page.Model->MaxHeight, 90 + 25 + 10);
    }
    {
        // At scale 0.5 the gap doubles in drawing units.
        TDraftValueScope<double> scale(DraftState().mstb, 0.5);
        AlPage page;
        page.Leaf(page.Params, TAlign::alBottom, AlDrawer({{0, 0, 100, 50}}));
        page.Leaf(page.Params, TAlign::alBottom, AlDrawer({{0, 0, 80, 30}}));
        page.Build();
        page.Model->CalcSizes();
        // The gap is 10 / 0.5 = 20 here, so the height is 50 + 20 + 30.
        EXPECT_EQ(page.Model->MaxHeight, 100);
    }
}

// The sizes are set by hand instead of by CalcSizes, to make them smaller than the union of the
// drawers, which spans x from 0 to 400. The frame is centred on the union's middle: 200 - 60 = 140
// to 200 + 60 = 260. The height stays the union's 50 although MaxHeight is 10.
TEST_F(AlignViewsTest, CentredGroupNarrowerThanItsUnion)
{
    AlPage page;
    TAlignObjectListParams *g = page.Params.AddGroup();
    g->SetAlign(TAlign::alTop);
    g->HorizAlign = TAlignment::taCenter;
    page.Leaf(*g, TAlign::alTop, AlDrawer({{0, 0, 100, 50}}));
    page.Leaf(*g, TAlign::alTop, AlDrawer({{300, 0, 400, 50}}));
    page.Build();
    auto &group = page.Model->GetItem(0)->AsList();
    group.MaxWidth = 120;
    group.MaxHeight = 10;
    const TBoundRect2P f = group.GabsMax();
    AlExpectRect(f, 140, 0, 260, 50, "frame");
    EXPECT_EQ(f.Width(), 120);
}

// The second drawer starts far off at (500, 500), which shows that its place comes from the layout
// and not from where it was drawn. Both end centred on x = 290, the second with its top at 250, a
// gap of 10 under the first.
TEST_F(AlignViewsTest, StackedFromTheTop)
{
    AlPage page;
    page.Leaf(page.Params, TAlign::alTop, AlDrawer({{0, 0, 100, 50}}));
    page.Leaf(page.Params, TAlign::alTop, AlDrawer({{500, 500, 580, 530}}));
    page.Build();
    page.Model->AlignDrawers();
    AlExpectRect(page.Drawers[0]->Gabarits(), 240, 260, 340, 310, "first");
    AlExpectRect(page.Drawers[1]->Gabarits(), 250, 220, 330, 250, "second");
    // Transform records the total shift from the place where the drawer was drawn.
    const Pnt t = page.Model->GetItem(1)->AsObject().Transform;
    EXPECT_EQ(t.xp, 250 - 500);
    EXPECT_EQ(t.yp, 220 - 500);
    // The reset clears only the record; the drawer's elements stay where the layout put them.
    page.Model->ResetTransform();
    EXPECT_EQ(page.Model->GetItem(1)->AsObject().Transform.xp, 0);
    AlExpectRect(page.Drawers[1]->Gabarits(), 250, 220, 330, 250, "after the reset");
}

// A flagged kind is visible only with invert true, an unflagged one only with invert false, so the
// two passes split the kinds between them without overlap. Kinds that have no flag stay visible in
// both.
TEST_F(AlignViewsTest, VisibilityByTheElementPage)
{
    TAlignViewsTemplate1::TPage1 params;
    TAlignViewsModel model(&params);
    TCreateDrawingsParamsDrawingElemsPage flags;
    flags.PanelBentNextList = true;
    flags.CutsNextList = true;
    for (const bool invert : {false, true}) {
        model.SetVisible(flags, invert);
        for (const auto type : {TAlignObjectType::oTPanelBentViewDrawer, TAlignObjectType::oTCutsViewDrawer})
            EXPECT_EQ(model.FindItem(type)->Visible, invert) << invert;
        for (const auto type : {TAlignObjectType::oTTableFGRDrawer, TAlignObjectType::oTTableButtsListDrawer,
                                TAlignObjectType::oTSpecificSheetDrawer})
            EXPECT_EQ(model.FindItem(type)->Visible, !invert) << invert;
        // The title block and the contours are not touched.
        EXPECT_TRUE(model.FindItem(TAlignObjectType::oTShtampDrawer)->Visible);
        EXPECT_TRUE(model.FindItem(TAlignObjectType::oTContourDrawers)->Visible);
    }
    // A page without some of the flagged kinds.
    TAlignViewsModelParams small;
    small.AddObject(TAlignObjectType::oTShtampDrawer);
    small.AddObject(TAlignObjectType::oTCutsViewDrawer);
    TAlignViewsModel smallModel(&small);
    // Flags for kinds that the page lacks must be passed over, as FindItem returns null for them.
    smallModel.SetVisible(flags, false);
    EXPECT_FALSE(smallModel.FindItem(TAlignObjectType::oTCutsViewDrawer)->Visible);
    EXPECT_EQ(smallModel.FindItem(TAlignObjectType::oTPanelBentViewDrawer), nullptr);
}

// The tree is a group holding an inner group with one leaf and then a leaf of its own, followed by
// a leaf on the page. Leaves are added in that same order, as Build requires.
TEST_F(AlignViewsTest, TreeWalksAndMoves)
{
    AlPage page;
    TAlignObjectListParams *g = page.Params.AddGroup();
    TAlignObjectListParams *inner = g->AddGroup();
    page.Leaf(*inner, TAlign::alTop, AlDrawer({{0, 0, 1, 1}}));
    page.Leaf(*g, TAlign::alTop, AlDrawer({{0, 0, 1, 1}}));
    page.Leaf(page.Params, TAlign::alTop, AlDrawer({{0, 0, 1, 1}}));
    page.Build();
    TAlignObjectList &outer = page.Model->GetItem(0)->AsList();
    TAlignObjectList &nested = outer.GetItem(0)->AsList();
    std::vector<TCustomAlignObject *> lists, all;
    page.Model->GetAllItems(lists, TAlignNodeClass::ancLists);
    // A walk gives a list after its contents and leaves out the model itself. The full order is
    // inner leaf, nested, group leaf, outer, page leaf, which puts the lists at 1 and 3.
    EXPECT_EQ(lists, (std::vector<TCustomAlignObject *>{&nested, &outer}));
    page.Model->GetAllItems(all, TAlignNodeClass::ancAll);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[1], &nested);
    EXPECT_EQ(all[3], &outer);
    EXPECT_EQ(nested.Model(), page.Model.get());
    TCustomAlignObject *last = page.Model->GetItem(1);
    EXPECT_EQ(page.Model->FindItemOwner(nested.GetItem(0)), &nested);
    // MoveItem takes the object out of its old owner and appends the same object to the new one,
    // so the pointer stays valid and the page's count drops from 2 to 1.
    nested.MoveItem(last);
    EXPECT_EQ(page.Model->Count(), 1);
    EXPECT_EQ(nested.Count(), 2);
    EXPECT_EQ(nested.GetItem(1), last);
    EXPECT_THROW(last->AsList(), EConvertError);
}

// Activate makes the sheet current before anything is drawn. The third leaf is empty and adds
// nothing, so the first call puts just two lines into the layer.
TEST_F(AlignViewsTest, FramesDrawnOnRequest)
{
    auto doc = std::make_unique<TOblOkn>(QString(), 1);
    doc->Activate();
    AlPage page;
    TAlignObjectListParams *g = page.Params.AddGroup();
    page.Leaf(*g, TAlign::alTop, AlDrawer({{0, 0, 10, 10}}));
    page.Leaf(page.Params, TAlign::alTop, AlDrawer({{0, 0, 20, 5}}));
    page.Leaf(page.Params, TAlign::alTop, AlDrawer({}));
    page.Build();
    page.Model->AlignDrawers();
    const auto blocks = [](const TOblBufer &B) {
        int n = 0;
        for (int i = 0; i < B.Count(); ++i)
            n += B.Items(i)->BlockName() == QStringLiteral("Rect");
        return n;
    };
    TOblBufer &layer = *doc->TekBufer();
    // The count is compared with its earlier value, so the check does not depend on what a new
    // sheet already holds.
    const int before = layer.Count();
    page.Model->DrawToObl(*doc);
    EXPECT_EQ(layer.Count(), before + 2);
    EXPECT_EQ(blocks(layer), 0);
    page.Model->DrawGabarits = true;
    // This second call draws the lines again as well, which is why only the blocks named "Rect"
    // are counted from here on.
    page.Model->DrawToObl(*doc);
    // The model's two rectangles and the group's two.
    EXPECT_EQ(blocks(layer), 4);
}
