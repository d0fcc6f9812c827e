// The hatch built from a contour buffer: texts leave a margin of 2 mm on
// paper, other elements are copied as boundary lines, only highlighted
// elements count, and a contour without any makes no hatch.
#include "draft2d/annotation/KomShtrih.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include <gtest/gtest.h>

namespace {

// The scope members put the global drafting state back after each test. They precede the two
// buffers, so the buffers are destroyed first, while drawing is still off.
struct HatchBuild : ::testing::Test
{
    TDraftState &s = DraftState();
    TDraftValueScope<bool> Off{s.DrawOff, true};
    TDraftValueScope<double> Scale{s.mstb, 1.0};
    // Colours 2 and 10 get different values so that a hatch drawn in the boundary's colour, or the
    // reverse, fails the comparison.
    TDraftValueScope<TPColor> Color2{s.LineTypeColors[2], TPColor{0x00FF00, false}};
    TDraftValueScope<TPColor> Color10{s.LineTypeColors[10], TPColor{0x808080, false}};
    TDraftValueScope<TParStrih> Hatch{s.ParStrih, TParStrih{}};
    TOblBufer Layer{1};
    TOblBufer Contour{TempLayerNumber};

    // The fifth point repeats the first, so p[k + 1] closes the outline on the last pass. Sides
    // are added in order around the square, which makes elements 0 and 2 opposite sides.
    void Square(double A, double B)
    {
        const Pnt p[5] = {{A, A}, {B, A}, {B, B}, {A, B}, {A, A}};
        for (int k = 0; k < 4; ++k)
            AddLin(&Contour, TPColor{0x112233, false}, 1, 0, 0, -1, LIN{p[k], p[k + 1]});
    }
    // Marks only what the contour holds at the time of the call, so it has to follow the last
    // element added.
    void HighlightAll()
    {
        for (int i = 0; i < Contour.Count(); ++i)
            Contour.Items(i)->jrk = true;
    }
};

} // namespace

TEST_F(HatchBuild, TextsLeaveAMarginAndCopiesBecomeBoundary)
{
    // BuildHatch takes no style arguments: type, step and slope reach the new hatch through
    // s.ParStrih, so they are set before the call.
    s.ParStrih.SetTypStrih(9);
    s.ParStrih.SetStepStrih(5);
    s.ParStrih.SetNaklStrih(0);
    Square(0, 100);
    ASSERT_TRUE(AddText(Contour, TPColor{0x112233, false}, QString(), false, 0, 5, 1, 0, 0, Pnt{40, 40},
                        QStringLiteral("Текст")));
    HighlightAll();
    TStrih *h = BuildHatch(Layer, Contour);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Layer.Count(), 1);
    EXPECT_EQ(Layer.Items(0), h);
    EXPECT_EQ(h->tips, 9);
    EXPECT_EQ(h->steps, 5);
    EXPECT_EQ(h->naks, 0);
    EXPECT_EQ(h->ColorEl, s.LineTypeColors[2]);
    EXPECT_EQ(Contour.Count(), 0);

    const TOblBufer &b = h->Structur;
    // Four copied sides, elements 0 to 3, then four lines of the text's box, elements 4 to 7.
    ASSERT_EQ(b.Count(), 8);
    for (int i = 0; i < b.Count(); ++i) {
        EXPECT_EQ(b.Items(i)->nom, ekLin);
        EXPECT_EQ(b.Items(i)->tipl, HatchBoundaryLineType);
        // The sources had colour 0x112233 and line type 1, so these checks show that both are
        // replaced in the copies.
        EXPECT_EQ(b.Items(i)->ColorEl, s.LineTypeColors[10]);
        EXPECT_FALSE(b.Items(i)->jrk);
    }
    // The text's box grown by 2 on every side at scale 1.
    const TTextCorners box = TextExtent(QString(), false, QStringLiteral("Текст"), 0, 5, 1, 40, 40, 0);
    // The limits start inverted, so the first point replaces both.
    Pnt lo{1e9, 1e9}, hi{-1e9, -1e9};
    for (int i = 4; i < 8; ++i)
        for (const Pnt &p : {static_cast<const TLin *>(b.Items(i))->Tli.pl1, static_cast<const TLin *>(b.Items(i))->Tli.pl2}) {
            lo = Pnt{std::min(lo.xp, p.xp), std::min(lo.yp, p.yp)};
            hi = Pnt{std::max(hi.xp, p.xp), std::max(hi.yp, p.yp)};
        }
    EXPECT_NEAR(lo.xp, box.LL.xp - 2, 1e-9);
    EXPECT_NEAR(lo.yp, box.LL.yp - 2, 1e-9);
    EXPECT_NEAR(hi.xp, box.UR.xp + 2, 1e-9);
    EXPECT_NEAR(hi.yp, box.UR.yp + 2, 1e-9);
}

TEST_F(HatchBuild, MarginIsOnPaper)
{
    // Two millimetres of paper at scale 4 are 2 / 4 = 0.5 model units, the margin expected below.
    s.mstb = 4;
    ASSERT_TRUE(AddText(Contour, TPColor{}, QString(), false, 0, 5, 1, 0, 0, Pnt{0, 0}, QStringLiteral("Т")));
    HighlightAll();
    const TTextCorners box = TextExtent(QString(), false, QStringLiteral("Т"), 0, 5, 1, 0, 0, 0);
    TStrih *h = BuildHatch(Layer, Contour);
    ASSERT_NE(h, nullptr);
    const LIN &first = static_cast<const TLin *>(h->Structur.Items(0))->Tli;
    EXPECT_NEAR(first.pl1.xp, box.LL.xp - 0.5, 1e-9);
    EXPECT_NEAR(first.pl1.yp, box.LL.yp - 0.5, 1e-9);
}

TEST_F(HatchBuild, OnlyHighlightedElementsCount)
{
    Square(0, 10);
    // Nothing highlighted: no hatch, the layer as it was, the contour emptied.
    EXPECT_EQ(BuildHatch(Layer, Contour), nullptr);
    EXPECT_EQ(Layer.Count(), 0);
    EXPECT_EQ(Contour.Count(), 0);

    // The failed build emptied the contour, so the square is drawn again.
    Square(0, 10);
    // Two opposite sides do not touch: a hatch is made even though the highlighted lines enclose
    // nothing.
    Contour.Items(0)->jrk = true;
    Contour.Items(2)->jrk = true;
    TStrih *h = BuildHatch(Layer, Contour);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Structur.Count(), 2);
}

TEST(HatchNames, ListsOfTheDialog)
{
    EXPECT_EQ(HatchTypeNames().size(), 9);
    EXPECT_EQ(HatchTypeNames().last(), QStringLiteral("Дерево"));
    EXPECT_EQ(LineTypeNames().size(), 10);
    EXPECT_EQ(LineTypeNames().at(9), QStringLiteral("Сплошная тонкая с изломами"));
}
