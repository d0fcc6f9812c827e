// Band signs and the drawing view: drafting layers turned into element
// lists, whole sheets, and the rebuilds through the drawing generator with
// the drafting state put back.
#include "editing/PanelButtSpecznaks.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

const TPColor Colour{0, true};

std::unique_ptr<TLin> Line(double x1, double y1, double x2, double y2, uint16_t EndType = 0)
{
    return std::make_unique<TLin>(Colour, 1, 0, EndType, 0, LIN{{x1, y1}, {x2, y2}});
}

std::unique_ptr<TText> Text(const QString &S, double X, double Y, double H)
{
    auto t = std::make_unique<TText>(Colour);
    t->Tte.txt = S;
    t->Tte.kolsim = uint16_t(S.size());
    t->Tte.hsim = H;
    t->Tte.sug = 1;
    t->Tte.tp = Pnt{X, Y};
    return t;
}

// A composite of any kind, never copied.
class TTestComposite : public TStructurs
{
public:
    explicit TTestComposite(uint8_t Kind) : TStructurs(Kind, Colour) {}

protected:
    std::unique_ptr<TStructurs> CopyShell() const override { return nullptr; }
};

void Box(const T2DElemList &L, T2DPoint &Lo, T2DPoint &Hi) { L.Gabarits(Lo, Hi); }

struct SpecznaksTest : ::testing::Test
{
    SpecznaksTest()
    {
        RegisterFurnitureClasses();
        Panel = TObject3D::CreateOwned<TFurnPanel>(DS.Model());
        Panel->MakeRectangleContour(600, 400);
        Panel->SetThickness(16);
        Panel->Build();
        Sheet.Activate();
    }
    // A band with Sign on each of the four sides.
    void BandAllSides()
    {
        for (int i = 0; i < Panel->Contour().Count(); ++i) {
            TFurnButt *b = Panel->Butts().Add();
            b->SetElemIndex(i);
            b->SetThickness(2);
            b->SetSign(QString(QChar(u'A' + i)));
        }
    }
    TButtSignsSource Source()
    {
        TButtSignsSource s;
        s.Panel = Panel;
        s.Contour = &Panel->Contour();
        s.DrawSpecznaks = true;
        return s;
    }

    TDesigner3D DS;
    TFurnPanel *Panel = nullptr;
    TOblOkn Sheet{QString(), 1.0};
};

// Each kind of drafting element: lines (with their arrow drawn flat after
// them), circles, arcs, texts as lists of strokes, composites nested at any
// depth; other kinds passed over.
TEST_F(SpecznaksTest, LayerConvertedElementByElement)
{
    TOblBufer layer(TempLayerNumber);
    layer.Add(Line(0, 0, 10, 0));
    layer.Add(std::make_unique<TOkr>(Colour, 1, 0, OKR{{5, 5}, 2}));
    layer.Add(std::make_unique<TDug>(Colour, 1, 0, 0, 0, DUGA{true, {1, 0}, {0, 1}, {0, 0}}));
    layer.Add(std::make_unique<TPnt>(Colour, Pnt{3, 3}));
    auto sign = std::make_unique<TTestComposite>(uint8_t(ekSpecznak));
    auto dim = std::make_unique<TTestComposite>(uint8_t(ekRazmer));
    auto spline = std::make_unique<TTestComposite>(uint8_t(ekSplain));
    auto block = std::make_unique<TTestComposite>(uint8_t(ekBlock));
    block->Structur.Add(Line(0, 0, 0, 7));
    spline->Structur.Add(std::move(block));
    dim->Structur.Add(std::move(spline));
    sign->Structur.Add(std::move(dim));
    sign->Structur.Add(Line(1, 1, 2, 2));
    layer.Add(std::move(sign));

    T2DElemList out;
    ConvertOblBufer(layer, out, 1);
    ASSERT_EQ(out.Count(), 4);
    EXPECT_TRUE(out.Objects(0)->IsLine());
    EXPECT_TRUE(out.Objects(1)->IsCircle());
    EXPECT_EQ(out.Objects(1)->AsCircle().CirRadius, 2);
    EXPECT_TRUE(out.Objects(2)->IsArc());
    const T2DElemList &s = out.Objects(3)->AsList();
    ASSERT_EQ(s.Count(), 2);
    EXPECT_TRUE(s.Objects(1)->IsLine());
    const T2DElement *deep = s.Objects(0);
    for (int level = 0; level < 3; ++level) {
        ASSERT_TRUE(deep->IsList()) << level;
        ASSERT_EQ(deep->AsList().Count(), 1) << level;
        deep = deep->AsList().Objects(0);
    }
    ASSERT_TRUE(deep->IsLine());
    EXPECT_EQ(deep->AsLine().Pos2.y, 7);

    // An arrowed line: the line, then what drawing it at the scale it will
    // be seen at gives; the drafting scale stays.
    TOblBufer arrowed(TempLayerNumber);
    arrowed.Add(Line(0, 0, 100, 0, 1));
    T2DElemList plain;
    ConvertOblBufer(arrowed, plain, 0.5);
    ASSERT_GE(plain.Count(), 2);
    EXPECT_EQ(plain.Objects(0)->AsLine().Pos2.x, 100);
    EXPECT_TRUE(plain.Objects(1)->IsLine());
    EXPECT_EQ(DraftState().mstb, 1);
}

// A text becomes one list: stroke lines of its runs, placed at its point at
// its height, and whatever it draws itself. The run hook of the caller is
// kept.
TEST_F(SpecznaksTest, TextRunsBecomeStrokes)
{
    int callerRuns = 0;
    TextRunHook() = [&](const T2DMatrix &, const QString &, double) { ++callerRuns; };
    TOblBufer layer(TempLayerNumber);
    layer.Add(Text(QStringLiteral("10"), 100, 50, 5));
    T2DElemList out;
    ConvertOblBufer(layer, out, 1);
    ASSERT_EQ(out.Count(), 1);
    ASSERT_TRUE(out.Objects(0)->IsList());
    const T2DElemList &t = out.Objects(0)->AsList();
    EXPECT_GT(t.Count(), 2);
    T2DPoint lo, hi;
    Box(t, lo, hi);
    EXPECT_GE(lo.x, 100 - 0.5);
    EXPECT_GE(lo.y, 50 - 2);
    EXPECT_LE(hi.y, 50 + 6);
    EXPECT_LE(hi.x, 100 + 2 * 5);
    EXPECT_EQ(callerRuns, 0);
    ASSERT_TRUE(TextRunHook());
    TextRunHook() = nullptr;
}

// The drafting signs of a text become their own strokes: the diameter sign
// of a hole table's "2отв ⌀35x12" a ring crossed by a long slanted stroke
// (not three dots), the degree a small raised ring, the plus-minus an
// upright stroke crossed by a bar with a bar at its foot, the apostrophe a
// raised stroke. Texts 10 high at the origin.
TEST_F(SpecznaksTest, DraftingSignsBecomeTheirOwnStrokes)
{
    const double h = 10;
    struct TSeg
    {
        T2DPoint A, B;
    };
    const auto strokes = [&](QChar C) {
        TOblBufer layer(TempLayerNumber);
        layer.Add(Text(QString(C), 0, 0, h));
        T2DElemList out;
        ConvertOblBufer(layer, out, 1);
        std::vector<TSeg> r;
        std::function<void(const T2DElemList &)> walk = [&](const T2DElemList &L) {
            for (const T2DElement *e : L)
                if (e->IsList())
                    walk(e->AsList());
                else if (e->IsLine())
                    r.push_back({e->AsLine().Pos1, e->AsLine().Pos2});
        };
        walk(out);
        return r;
    };
    const auto lowest = [](const std::vector<TSeg> &S) {
        double y = 1e300;
        for (const TSeg &s : S)
            y = std::min({y, s.A.y, s.B.y});
        return y;
    };
    const auto highest = [](const std::vector<TSeg> &S) {
        double y = -1e300;
        for (const TSeg &s : S)
            y = std::max({y, s.A.y, s.B.y});
        return y;
    };
    const auto length = [](const TSeg &S) { return std::hypot(S.B.x - S.A.x, S.B.y - S.A.y); };
    {
        SCOPED_TRACE("diameter");
        const std::vector<TSeg> d = strokes(QChar(0x2300));
        EXPECT_GT(d.size(), 8u);
        EXPECT_TRUE(std::any_of(d.begin(), d.end(), [&](const TSeg &S) {
            return length(S) > 0.7 * h && std::abs(S.B.x - S.A.x) > 0.2 * h && std::abs(S.B.y - S.A.y) > 0.2 * h;
        }));
    }
    {
        SCOPED_TRACE("degree");
        const std::vector<TSeg> d = strokes(QChar(0x00B0));
        ASSERT_FALSE(d.empty());
        EXPECT_GT(lowest(d), 0.3 * h);
        EXPECT_LT(highest(d) - lowest(d), 0.6 * h);
    }
    {
        SCOPED_TRACE("plus-minus");
        const std::vector<TSeg> d = strokes(QChar(0x00B1));
        double stemLow = 1e300, stemHigh = -1e300;
        for (const TSeg &s : d)
            if (std::abs(s.B.x - s.A.x) < 1e-6 && length(s) > 0.3 * h) {
                stemLow = std::min({stemLow, s.A.y, s.B.y});
                stemHigh = std::max({stemHigh, s.A.y, s.B.y});
            }
        ASSERT_LT(stemLow, 1e300) << "no upright stroke";
        const auto bar = [&](auto Where) {
            return std::any_of(d.begin(), d.end(), [&](const TSeg &S) {
                return std::abs(S.B.y - S.A.y) < 1e-6 && length(S) > 0.3 * h && Where(S.A.y);
            });
        };
        EXPECT_TRUE(bar([&](double Y) { return Y > stemLow + 1e-6 && Y < stemHigh - 1e-6; })) << "the plus's bar";
        EXPECT_TRUE(bar([&](double Y) { return Y <= stemLow + 1e-6; })) << "the minus below";
    }
    {
        SCOPED_TRACE("apostrophe");
        const std::vector<TSeg> d = strokes(QChar(u'\''));
        ASSERT_FALSE(d.empty());
        EXPECT_GT(lowest(d), 0.4 * h);
    }
}

// A sheet: view 0 and every layer 0 are left out; the others come at their
// view's scale brought to the drawing's.
TEST_F(SpecznaksTest, SheetViewsBroughtToTheDrawingScale)
{
    TOblOkn sheet(QString(), 2.0);
    sheet.Items(0)->Items(1)->Add(Line(0, 0, 1000, 0));   // the format
    TOblWid *view = sheet.Items(1);
    view->Items(0)->Add(Line(0, 0, 0, 1000));             // base layer
    view->Items(1)->Add(Line(0, 0, 10, 0));
    TOblWid *second = sheet.AddWid(0.5);
    second->Items(1)->Add(Line(0, 0, 0, 10));
    second->Items(1)->Add(std::make_unique<TOkr>(Colour, 1, 0, OKR{{0, 0}, 4}));

    T2DElemList out;
    ConvertSheet(sheet, out, 1.0);
    ASSERT_EQ(out.Count(), 3);
    EXPECT_DOUBLE_EQ(out.Objects(0)->AsLine().Pos2.x, 20);
    EXPECT_DOUBLE_EQ(out.Objects(1)->AsLine().Pos2.y, 5);
    EXPECT_DOUBLE_EQ(out.Objects(2)->AsCircle().CirRadius, 2);
}

// A generator that fails half way leaves the drafting state and its own mode
// as they were.
TEST_F(SpecznaksTest, DraftingStateRestoredWhenDrawingFails)
{
    struct TFailing : IPanelDrawingGenerator
    {
        void SetMode(TDrawingMode M) override { Mode_ = M; }
        TDrawingMode Mode() const override { return Mode_; }
        bool ButtsShowNumber() const override { return false; }
        void SetButtsShowNumber(bool) override {}
        double CalcMstbDrawing(double, double) override { return 0.5; }
        double GetDrawMstb(const TFurnPanel &) override { return 0.5; }
        void DrawButtsSpecznaks(const TFurnPanel &, TOblBufer &) override
        {
            Seen = {DraftState().mstb, DraftState().DrawOff, DraftState().ParRazmer80.FontName};
            throw std::runtime_error("drawing failed");
        }
        void DrawPanel(const TPanelDrawingJob &, TOblOkn &) override {}
        TDrawingMode Mode_ = dmDefault;
        std::tuple<double, bool, QString> Seen;
    } failing;
    SetPanelDrawingGenerator(&failing);
    BandAllSides();
    TDraftState &s = DraftState();
    s.mstb = 3;
    s.DrawOff = false;
    s.ParRazmer80.FontName = QStringLiteral("Serif");
    T2DElemList buttData, info;
    EXPECT_THROW(UpdateButtsSpecznaks(Source(), buttData, info), std::runtime_error);
    SetPanelDrawingGenerator(nullptr);
    EXPECT_EQ(failing.Seen, std::make_tuple(0.5, true, QString()));
    EXPECT_EQ(s.mstb, 3);
    EXPECT_FALSE(s.DrawOff);
    EXPECT_EQ(s.ParRazmer80.FontName, QStringLiteral("Serif"));
    EXPECT_EQ(failing.Mode_, dmDefault);
    s.mstb = 1;
    s.ParRazmer80.FontName.clear();
}

} // namespace
