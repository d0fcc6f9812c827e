// Dimension elements of generated sheets: hole rows with a common line or
// as chains, a symmetric base, radius and diameter dimensions of a contour,
// and the dimension style a sheet build leaves behind.
#include "SheetDrawersFixture.h"

#include "drawings/DrawingsDrawersSizes.h"
#include "drawings/DrawingsKernel.h"

#include "draft2d/model/typeStrih.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "platform/SysUtils.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace drawings;

namespace {

class SizeDrawer : public SheetDrawersTest
{
protected:
    // Rows alone: no help dimensions, notes or symmetric base.
    SizeDrawer()
    {
        Adv().SizesHelpSizeDraw = false;
        Adv().SizesHolesInfoDraw = false;
        Set().SymmetrBaseType = sbtNone;
        Set().FastSizeType = fstGeneralSizeLine;
        Set().AutoArrageSizes = false;
    }
    // The extreme points of a W x H panel from the origin.
    static TBoundRect4P Panel(double W, double H)
    {
        return {Pnt{0, H / 2}, Pnt{W, H / 2}, Pnt{W / 2, H}, Pnt{W / 2, 0}};
    }
    // A row of Group through the holes at the given points.
    TSize *Row(TGroupSizes &Group, std::initializer_list<std::pair<double, double>> Points)
    {
        auto s = std::make_unique<TSize>(Group.Group);
        for (const auto &[x, y] : Points)
            s->AddNew()->AddHole(*Hole(x, y));
        return Group.Add(std::move(s));
    }
    // The dimension line of a linear dimension: its line with an arrow end.
    static TLin *DimLine(const TRazmer &R)
    {
        TLin *found = nullptr;
        for (TLin *l : Lines(R.Structur))
            if (l->tipns || l->tipks)
                found = l;
        return found;
    }
    static std::vector<double> Values(const TOblBufer &B)
    {
        std::vector<double> r;
        for (const TRazmer *d : Razmers(B))
            r.push_back(d->Zna);
        return r;
    }
};

} // namespace

// A left row of three holes from the bottom: common-line dimensions whose
// texts stand out along the extension lines; the next row lies a step
// further out, or the longest text further when that is longer.
TEST_F(SizeDrawer, CommonLineRowsAndTheirRoom)
{
    struct TCase
    {
        const char *Name;
        double TextHeight;
        double SecondRowX;   // 6 mm + text "500" (3 x 0.6 x h) against a step of 2 h
    };
    const TCase cases[] = {
        {"text longer than the step", 3.5, -(7 + 6 + 3 * 0.6 * 3.5)},
        {"text shorter than the step", 40, -(80 + 80)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer.AllClear();
        DraftState().ParRazmer80.htxtrn = c.TextHeight;
        TSizesList list;
        Row(list.LeftList(), {{32, 100}, {32, 300}, {32, 500}});
        Row(list.LeftList(), {{64, 200}, {64, 400}});
        DrawGroupSizes(list.LeftList(), {sLeft, sBottom}, Panel(400, 600), Layer);
        const auto dims = Razmers(Layer);
        ASSERT_EQ(dims.size(), 5u);
        EXPECT_EQ(Values(Layer), (std::vector<double>{100, 300, 500, 200, 400}));
        for (const TRazmer *d : dims) {
            EXPECT_EQ(d->podtip, 3);
            EXPECT_EQ(d->gde_nadp, 3);
        }
        // The first dimension starts its extension line at the bottom point.
        const auto first = Lines(dims[0]->Structur);
        ASSERT_FALSE(first.empty());
        EXPECT_NEAR(first[0]->Tli.pl1.xp, 200, 1e-9);
        EXPECT_NEAR(first[0]->Tli.pl1.yp, 0, 1e-9);
        const double step = 2 * c.TextHeight;
        ASSERT_TRUE(DimLine(*dims[2]));
        EXPECT_NEAR(DimLine(*dims[2])->Tli.pl1.xp, -step, 1e-9);
        EXPECT_NEAR(DimLine(*dims[2])->Tli.pl2.yp, 500, 1e-9);
        ASSERT_TRUE(DimLine(*dims[4]));
        EXPECT_NEAR(DimLine(*dims[4])->Tli.pl1.xp, c.SecondRowX, 1e-9);
        // The text of a dimension stands across the row, outside the line.
        const auto texts = Texts(dims[0]->Structur);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_LT(texts[0]->Tte.tp.xp, -step + 1e-9);
        EXPECT_EQ(texts[0]->Tte.txt, QStringLiteral("100"));
    }
}

// A chain of links: a link shorter than two arrows gets dots (kind 2) and a
// closing kind 4, and the link before it has its end turned into kind 4.
// The style's arrow kind 2 is taken as 1 while the sheet is built.
TEST_F(SizeDrawer, ChainLinksAndTheirArrows)
{
    Set().FastSizeType = fstCepnoy;
    DraftState().ParRazmer80.strraz = 2;
    TSizesList list;
    Row(list.LeftList(), {{32, 100}, {32, 300}, {32, 305}});
    DrawGroupSizes(list.LeftList(), {sLeft, sBottom}, Panel(400, 600), Layer);
    const auto dims = Razmers(Layer);
    ASSERT_EQ(dims.size(), 3u);
    EXPECT_EQ(Values(Layer), (std::vector<double>{100, 200, 5}));
    std::vector<std::pair<int, int>> kinds;
    for (const TRazmer *d : dims) {
        EXPECT_EQ(d->podtip, 2);
        EXPECT_EQ(d->gde_nadp, 1);
        const TLin *l = DimLine(*d);
        ASSERT_TRUE(l);
        kinds.emplace_back(l->tipns, l->tipks);
    }
    EXPECT_EQ(kinds, (std::vector<std::pair<int, int>>{{1, 1}, {1, 4}, {2, 4}}));
    EXPECT_EQ(DraftState().ParRazmer80.strraz, 1);
}

// A sheet build gives the user's style back, whatever its hole rows did.
TEST_F(SizeDrawer, SheetBuildKeepsTheDimensionStyle)
{
    struct TRowSheet : TCustomDrawing2DForm
    {
        TRowSheet() : TCustomDrawing2DForm(nullptr) {}
        void BuildSheet() override { Build(); }
        std::function<void()> Build;
    };
    int inBuild = 0;
    Set().FastSizeType = fstCepnoy;
    DraftState().ParRazmer80.strraz = 2;
    TRowSheet sheet;
    sheet.Build = [&] {
        DraftState().mstb = 0.2;
        TSizesList list;
        Row(list.LeftList(), {{32, 100}, {32, 300}});
        DrawGroupSizes(list.LeftList(), {sLeft, sBottom}, Panel(400, 600), Layer);
        inBuild = DraftState().ParRazmer80.strraz;
    };
    sheet.DrawAction();
    EXPECT_EQ(inBuild, 1);
    EXPECT_EQ(DraftState().ParRazmer80.strraz, 2);
    EXPECT_EQ(DraftState().mstb, 1);
}

// A symmetric base of 300 on a 600 long bottom row: holes up to 300 from
// the left are measured from it, the others from the right end; the help
// dimension joins the last near hole to the first far one.
TEST_F(SizeDrawer, SymmetricBase)
{
    Set().SymmetrBaseType = sbtValue;
    Set().SymmetrBaseValue = 300;
    Adv().SizesHelpSizeStar = true;
    for (bool help : {false, true}) {
        SCOPED_TRACE(help);
        Layer.AllClear();
        Adv().SizesHelpSizeDraw = help;
        TSizesList list;
        Row(list.BottomList(), {{100, 20}, {250, 20}, {350, 20}, {500, 20}});
        DrawGroupSizes(list.BottomList(), {sLeft, sBottom}, Panel(600, 400), Layer);
        const auto dims = Razmers(Layer);
        const size_t far = help ? 3 : 2;
        ASSERT_EQ(dims.size(), far + 2);
        EXPECT_EQ(Values(Layer), help ? (std::vector<double>{100, 250, 100, 100, 250})
                                      : (std::vector<double>{100, 250, 100, 250}));
        // Each half's first dimension starts at its base end.
        EXPECT_NEAR(Lines(dims[0]->Structur)[0]->Tli.pl1.xp, 0, 1e-9);
        EXPECT_NEAR(Lines(dims[far]->Structur)[0]->Tli.pl1.xp, 600, 1e-9);
        if (help) {
            EXPECT_EQ(dims[2]->podtip, 0);
            EXPECT_EQ(dims[2]->nzw, 0);   // the reference mark
        }
    }
}

TEST_F(SizeDrawer, EmptyRowIsAnError)
{
    TSizesList list;
    list.LeftList().Bounds = Panel(400, 600);
    TSizeRowContext ctx;
    ctx.Group = &list.LeftList();
    ctx.Layer = &Layer;
    double height = 0;
    try {
        DrawSizeRow({}, height, 7, ctx);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("HoleList.Count = 0"));
    }
}

// A line gets no dimension, an arc a radius, a circle a diameter on a shelf
// whose direction point lies 10 drawing units right at any scale.
TEST_F(SizeDrawer, ContourArcsAndCircles)
{
    for (double scale : {1.0, 0.2}) {
        SCOPED_TRACE(scale);
        Layer.AllClear();
        DraftState().mstb = scale;
        T2DElemList list;
        list.Add(std::make_unique<T2DLine>(T2DPoint{0, 0}, T2DPoint{100, 0}));
        list.Add(std::make_unique<T2DArc>(T2DPoint{100, 0}, T2DPoint{100, 60}, T2DPoint{100, 30}, true));
        list.Add(std::make_unique<T2DCircle>(T2DPoint{50, 30}, 8));
        TSizeDrawer::DrawSizesContour(list, Layer);
        const auto dims = Razmers(Layer);
        ASSERT_EQ(dims.size(), 2u);
        EXPECT_EQ(dims[0]->tiprazm, rzRadial);
        EXPECT_DOUBLE_EQ(dims[0]->Zna, 30);
        EXPECT_EQ(dims[1]->tiprazm, rzDiameter);
        EXPECT_EQ(dims[1]->atrrazm, 1);
        EXPECT_EQ(dims[1]->gde_nadp, 2);
        EXPECT_DOUBLE_EQ(dims[1]->Zna, 16);
        // The shelf: level, to the right of the leader's end, which lies
        // 10 mm of paper beyond the circle at 45 degrees.
        const double k = std::numbers::sqrt2 / 2;
        const Pnt p5{50 + (8 + 10 / scale) * k, 30 + (8 + 10 / scale) * k};
        bool shelf = false;
        for (const TLin *l : Lines(dims[1]->Structur))
            if (std::fabs(l->Tli.pl1.xp - p5.xp) < 1e-6 && std::fabs(l->Tli.pl1.yp - p5.yp) < 1e-6 &&
                std::fabs(l->Tli.pl2.yp - p5.yp) < 1e-9 && l->Tli.pl2.xp > p5.xp)
                shelf = true;
        EXPECT_TRUE(shelf);
    }
}

// A row's note runs along its dimension line past the contour: on the left
// only for a row of edge holes, up to a step above the top.
TEST_F(SizeDrawer, NoteOfARow)
{
    Adv().SizesHolesInfoDraw = true;
    Set().HoleGroupStyle = hgsHole;
    struct TCase
    {
        const char *Name;
        TVector3d Dir;
        size_t Notes;
    };
    const TCase cases[] = {
        {"edge holes", {1, 0, 0}, 1},
        {"face holes", {0, 0, -1}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer.AllClear();
        TSizesList list;
        auto s = std::make_unique<TSize>(sLeft);
        for (double y : {100.0, 300.0})
            s->AddNew()->AddHole(*Hole(0, y, 8, 30, c.Dir));
        list.LeftList().Add(std::move(s));
        DrawGroupSizes(list.LeftList(), {sLeft, sBottom}, Panel(400, 600), Layer);
        const auto notes = Of<TSpecznak>(Layer, ekSpecznak);
        ASSERT_EQ(notes.size(), c.Notes);
        if (notes.empty())
            continue;
        const auto lines = Lines(notes[0]->Structur);
        ASSERT_FALSE(lines.empty());
        EXPECT_NEAR(lines[0]->Tli.pl1.xp, -7, 1e-9);   // on the row's line
        EXPECT_NEAR(lines[0]->Tli.pl1.yp, 300, 1e-9);  // from the end farther from the base
        EXPECT_NEAR(lines[0]->Tli.pl2.xp, -7, 1e-9);
        EXPECT_NEAR(lines[0]->Tli.pl2.yp, 600 + 7, 1e-9);
    }
}
