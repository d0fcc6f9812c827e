// Element-list operations over real layers: deleting and keeping the
// highlighted elements, hiding, title blocks, contour lengths, chaining, the
// view turned about an axis, merging overlapping lines.
#include "draft2d/model/DraftListOps.h"

#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStruct.h"

#include <gtest/gtest.h>

#include "ScreenFixtures.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
const TPColor Black{};

class ListOps : public DraftModelTest
{
protected:
    static TElement &Line(TOblBufer &B, double x1, double y1, double x2, double y2, uint16_t Type = 1)
    {
        EXPECT_TRUE(AddLin(&B, Black, Type, 0, 0, 0, LIN{{x1, y1}, {x2, y2}}));
        return *B.Items(B.Count() - 1);
    }
    static const LIN &GeomL(const TElement &E) { return static_cast<const TLin &>(E).Tli; }
};

TEST_F(ListOps, DeletingTheMarkedElements)
{
    TOblBufer layer(1);
    Line(layer, 0, 0, 1, 0).jrk = true;
    Line(layer, 0, 1, 1, 1);
    TBlock *b = AddBlock(layer, QStringLiteral("b"), false);
    Line(b->Structur, 0, 2, 1, 2).jrk = true;   // the only element of its block
    TBlock *frame = AddBlock(layer, QStringLiteral("$$$Ramka"), true);
    Line(frame->Structur, 0, 3, 1, 3).jrk = true;
    TBlock *kept = AddBlock(layer, QStringLiteral("k"), false);
    Line(kept->Structur, 0, 4, 1, 4).jrk = true;
    Line(kept->Structur, 0, 5, 1, 5);

    DeleteMarkedElems(layer);
    ASSERT_EQ(layer.Count(), 3);   // the line, the frame and the block with a line left
    EXPECT_EQ(GeomL(*layer.Items(0)).yl1(), 1);
    EXPECT_TRUE(IsRamka(layer.Items(1)));
    EXPECT_EQ(layer.Items(1)->NestedBufer()->Count(), 0);
    EXPECT_EQ(layer.Items(2)->NestedBufer()->Count(), 1);
    EXPECT_FALSE(DraftState().DrawOff);

    // The "only" variant leaves emptied blocks.
    TBlock *b2 = AddBlock(layer, QStringLiteral("b2"), false);
    Line(b2->Structur, 0, 6, 1, 6).jrk = true;
    DeleteMarkedElemsOnly(layer);
    ASSERT_EQ(layer.Count(), 4);
    EXPECT_EQ(layer.Items(3)->NestedBufer()->Count(), 0);

    // Keeping only the marked.
    Line(layer, 0, 7, 1, 7).jrk = true;
    KeepOnlyMarked(layer);
    ASSERT_EQ(layer.Count(), 2);   // the frame stays
    EXPECT_TRUE(IsRamka(layer.Items(0)));
    EXPECT_EQ(GeomL(*layer.Items(1)).yl1(), 7);
}

TEST_F(ListOps, HidingShowingAndTitleBlocks)
{
    TOblOkn doc(QString(), 1);
    doc.Activate();
    TOblBufer &layer = *doc.TekBufer();
    Line(layer, 0, 0, 1, 0).jrk = true;
    Line(layer, 0, 1, 1, 1);
    Line(*doc.TekView()->Items(0), 0, 2, 1, 2);   // the base layer is left alone
    HideElemsByHighlight(true);
    EXPECT_TRUE(layer.Items(0)->TmpNotWidim);
    EXPECT_FALSE(layer.Items(0)->jrk);
    EXPECT_FALSE(layer.Items(1)->TmpNotWidim);
    HideElemsByHighlight(false);
    EXPECT_TRUE(layer.Items(1)->TmpNotWidim);
    EXPECT_FALSE(doc.TekView()->Items(0)->Items(0)->TmpNotWidim);
    ShowAllHidden();
    EXPECT_FALSE(layer.Items(0)->TmpNotWidim);
    EXPECT_FALSE(layer.Items(1)->TmpNotWidim);

    TOblBufer buf(TempLayerNumber);
    AddTextrb(buf);
    TBlock *b = AddBlock(buf, QStringLiteral("b"), false);
    AddTextrb(b->Structur);
    EXPECT_TRUE(StripTitleBlocks(buf));
    Line(buf, 0, 0, 1, 0);
    AddTextrb(buf);
    EXPECT_FALSE(StripTitleBlocks(buf));
    EXPECT_EQ(buf.Count(), 1);
}

TEST_F(ListOps, ContourLengths)
{
    TOblBufer buf(TempLayerNumber);
    Line(buf, 0, 0, 3, 4).jrk = true;
    ASSERT_TRUE(AddOkr(&buf, Black, 1, 0, OKR{{0, 0}, 2}));
    ASSERT_TRUE(AddDug(&buf, Black, 1, 0, 0, 0, DUGA{false, {1, 0}, {0, 1}, {0, 0}}));   // clockwise: 3/4 turn
    AddTextrb(buf);
    EXPECT_NEAR(ContourLength(buf, false), 5 + 4 * Pi + 1.5 * Pi, 1e-12);
    EXPECT_EQ(ContourLength(buf, true), 5);
}

TEST_F(ListOps, ChainingIntoContours)
{
    TOblBufer buf(TempLayerNumber);
    // A rectangle given shuffled and partly reversed, a loose line of type 2,
    // a circle, two touching collinear lines and a duplicate.
    Line(buf, 10, 0, 10, 5);
    Line(buf, 0, 5, 0, 0);
    Line(buf, 50, 0, 60, 0, 2);
    Line(buf, 0, 5, 10, 5);
    ASSERT_TRUE(AddOkr(&buf, Black, 1, 0, OKR{{30, 30}, 3}));
    Line(buf, 10, 0, 0, 0);
    Line(buf, 20, 0, 25, 0);
    Line(buf, 25, 0, 30, 0);
    Line(buf, 0, 0, 10, 0);   // the rectangle's bottom again
    ChainContours(buf);

    ASSERT_EQ(buf.Count(), 3);
    const TElement &circle = *buf.Items(0);
    EXPECT_EQ(circle.nom, ekTextrb);
    EXPECT_EQ(circle.tipl, 1);
    ASSERT_EQ(circle.NestedBufer()->Count(), 1);
    EXPECT_EQ(circle.NestedBufer()->Items(0)->nom, ekOkr);

    const TElement &rect = *buf.Items(1);
    EXPECT_EQ(rect.nom, ekTextrb);
    EXPECT_EQ(rect.tipl, 1);   // closed
    const TOblBufer &r = *rect.NestedBufer();
    ASSERT_EQ(r.Count(), 4);
    for (int i = 0; i < 4; ++i)   // end to end
        EXPECT_TRUE(PntEqual(GeomL(*r.Items(i)).pl2, GeomL(*r.Items((i + 1) % 4)).pl1)) << i;

    const TElement &merged = *buf.Items(2);
    EXPECT_NE(merged.tipl, 1);   // open
    ASSERT_EQ(merged.NestedBufer()->Count(), 1);
    const LIN &m = GeomL(*merged.NestedBufer()->Items(0));
    EXPECT_TRUE((PntEqual(m.pl1, {20, 0}) && PntEqual(m.pl2, {30, 0})) ||
                (PntEqual(m.pl1, {30, 0}) && PntEqual(m.pl2, {20, 0})));

    // Flat again: the contours' elements numbered.
    TOblBufer flat(TempLayerNumber);
    Line(flat, 0, 0, 10, 0);
    Line(flat, 10, 10, 0, 0);
    Line(flat, 10, 0, 10, 10);
    Line(flat, 50, 0, 60, 5);
    TElement *open = nullptr;
    EXPECT_FALSE(ChainContoursFlat(flat, open));
    ASSERT_EQ(flat.Count(), 4);
    EXPECT_EQ(flat.Items(0)->inkont, 1);
    EXPECT_EQ(flat.Items(2)->inkont, 1);
    EXPECT_EQ(flat.Items(3)->inkont, 2);
    EXPECT_EQ(open, flat.Items(3));
    flat.Extract(3);
    EXPECT_TRUE(ChainContoursFlat(flat, open));
    EXPECT_EQ(open, nullptr);
}

// Arcs chain too: reversed ones turn their direction, concentric ones in one
// sense merge.
TEST_F(ListOps, ChainingArcs)
{
    TOblBufer buf(TempLayerNumber);
    ASSERT_TRUE(AddDug(&buf, Black, 1, 0, 0, 0, DUGA{true, {10, 0}, {0, 10}, {0, 0}}));
    ASSERT_TRUE(AddDug(&buf, Black, 1, 0, 0, 0, DUGA{false, {10, 0}, {0, -10}, {0, 0}}));   // reversed
    Line(buf, 0, 10, 0, -10);
    ChainContours(buf);
    ASSERT_EQ(buf.Count(), 1);
    const TOblBufer &c = *buf.Items(0)->NestedBufer();
    EXPECT_EQ(buf.Items(0)->tipl, 1);
    ASSERT_EQ(c.Count(), 2);   // one arc of half a turn and the line
    const auto *arc = c.Items(0)->nom == ekDug ? c.Items(0) : c.Items(1);
    EXPECT_NEAR(DugaAngle(static_cast<const TDug *>(arc)->Tdu), Pi, 1e-9);
}

TEST_F(ListOps, CircleTurnedAboutADiameter)
{
    TOblBufer src(TempLayerNumber), out(TempLayerNumber);
    ASSERT_TRUE(AddOkr(&src, Black, 1, 0, OKR{{0, 0}, 10}));
    ProjectRotatedAboutAxis(src, out, LIN{{-20, 0}, {20, 0}}, 60);
    ASSERT_EQ(out.Count(), 14);
    for (int i = 0; i < out.Count(); ++i) {
        ASSERT_EQ(out.Items(i)->nom, ekDug);
        const DUGA &d = static_cast<const TDug &>(*out.Items(i)).Tdu;
        for (const Pnt &p : {d.pl1, d.pl2, DugaMiddle(d)})
            EXPECT_NEAR(std::pow(p.xp / 10, 2) + std::pow(p.yp / 5, 2), 1, 0.02) << i;
    }
    // A turn of 90 degrees puts three mapped points on one line: a line
    // through the outer ones, not an arc through them.
    TOblBufer flat(TempLayerNumber);
    ProjectRotatedAboutAxis(src, flat, LIN{{-20, 0}, {20, 0}}, 90);
    ASSERT_GT(flat.Count(), 0);
    for (int i = 0; i < flat.Count(); ++i) {
        ASSERT_EQ(flat.Items(i)->nom, ekLin);
        EXPECT_NEAR(GeomL(*flat.Items(i)).yl1(), 0, 1e-9);
        EXPECT_NEAR(GeomL(*flat.Items(i)).yl2(), 0, 1e-9);
    }

    // Lines map their ends; arcs become chords; a line across the axis at 90
    // degrees vanishes.
    TOblBufer more(TempLayerNumber), lines(TempLayerNumber);
    Line(more, 0, -4, 0, 4);
    Line(more, 1, 2, 5, 2, 3);
    ASSERT_TRUE(AddDug(&more, Black, 1, 0, 0, 0, DUGA{true, {10, 0}, {-10, 0}, {0, 0}}));
    ProjectRotatedAboutAxis(more, lines, LIN{{-20, 0}, {20, 0}}, 60);
    ASSERT_GT(lines.Count(), 3);
    const LIN &v = GeomL(*lines.Items(0));
    EXPECT_NEAR(v.yl1(), -2, 1e-12);
    EXPECT_NEAR(v.yl2(), 2, 1e-12);
    EXPECT_EQ(lines.Items(1)->tipl, 3);
    const int chords = int(std::lround(std::lround(Pi / std::acos(1 - 0.05 / 10)) / 2.0));
    EXPECT_EQ(lines.Count(), 2 + chords);
    TOblBufer none(TempLayerNumber);
    ProjectRotatedAboutAxis(more, none, LIN{{-20, 0}, {20, 0}}, 90);
    EXPECT_EQ(GeomL(*none.Items(0)).xl1(), 1);   // the vertical line is gone
}

TEST_F(ListOps, MergingOverlappingLines)
{
    TOblBufer buf(TempLayerNumber);
    Line(buf, 0, 0, 10, 0);
    Line(buf, 2, 0, 5, 0);     // inside the first: gone
    Line(buf, 8, 0, 15, 0);    // overlapping: extends the first to 15
    Line(buf, 3, 3, 3, 3.0000001);   // no length
    Line(buf, -5, 0, 20, 0, 1);      // holds the first: the first takes its ends
    Line(buf, 0, 1, 10, 1);    // not collinear: stays
    TBlock *b = AddBlock(buf, QStringLiteral("b"), false);
    Line(b->Structur, 0, 9, 1, 9, ltConstruction);
    MergeOverlappingLines(buf);
    ASSERT_EQ(buf.Count(), 3);
    EXPECT_EQ(GeomL(*buf.Items(0)), (LIN{{-5, 0}, {20, 0}}));
    EXPECT_EQ(GeomL(*buf.Items(1)), (LIN{{0, 1}, {10, 1}}));
    EXPECT_EQ(b->Structur.Count(), 0);

    TOblBufer ext(TempLayerNumber);
    Line(ext, 0, 0, 10, 0);
    Line(ext, -4, 0, 3, 0);    // its end on the first: the first starts at -4
    MergeOverlappingLines(ext);
    ASSERT_EQ(ext.Count(), 1);
    EXPECT_EQ(GeomL(*ext.Items(0)), (LIN{{-4, 0}, {10, 0}}));
}

} // namespace
