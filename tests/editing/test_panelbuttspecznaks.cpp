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

int CountLeaves(const T2DElemList &L)
{
    int n = 0;
    for (const T2DElement *e : L)
        n += e->IsList() ? CountLeaves(e->AsList()) : 1;
    return n;
}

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

// One sign per band in band order, each from the middle of its side; the
// numbers come and go with the flag; no bands, no signs.
TEST_F(SpecznaksTest, SignsPerBandInBandOrder)
{
    T2DElemList buttData, info;
    UpdateButtsSpecznaks(Source(), buttData, info);
    EXPECT_EQ(buttData.Count(), 0);

    BandAllSides();
    TButtSignsSource src = Source();
    src.DrawSpecznaks = false;
    UpdateButtsSpecznaks(src, buttData, info);
    EXPECT_EQ(buttData.Count(), 0);

    UpdateButtsSpecznaks(Source(), buttData, info);
    ASSERT_EQ(buttData.Count(), 4);
    EXPECT_EQ(info.Count(), 0);
    int plain = 0;
    for (int i = 0; i < 4; ++i) {
        const T2DElemList &sign = buttData.Objects(i)->AsList();
        ASSERT_GT(sign.Count(), 1);
        T2DPoint mid;
        ASSERT_TRUE(Panel->Contour().Objects(i)->PointOn(0.5, mid));
        const T2DLine &tick = sign.Objects(0)->AsLine();
        EXPECT_NEAR(tick.Pos1.x, mid.x, 1e-9) << i;
        EXPECT_NEAR(tick.Pos1.y, mid.y, 1e-9) << i;
        plain += CountLeaves(sign);
    }

    src = Source();
    src.ShowButtsNumbers = true;
    UpdateButtsSpecznaks(src, buttData, info);
    ASSERT_EQ(buttData.Count(), 4);
    int numbered = 0;
    for (const T2DElement *e : buttData)
        numbered += CountLeaves(e->AsList());
    EXPECT_GT(numbered, plain);
    EXPECT_EQ(PanelDrawingGenerator().Mode(), dmDefault);
}

// Drawing mode: no signs, the drawing instead, turned as the contour plane
// is.
TEST_F(SpecznaksTest, DrawingFollowsTheContourPlane)
{
    BandAllSides();
    struct Case
    {
        T2DMatrix M;
        double MinX, MaxX, MinY, MaxY;
    };
    const Case cases[] = {
        {Identity2DMatrix, 0, 600, 0, 400},
        {Make2DScale(-1, 1), -600, 0, 0, 400},
        {Make2DScale(1, -1), 0, 600, -400, 0},
        {Make2DRotation(M_PI / 2), -400, 0, 0, 600},
    };
    for (const Case &c : cases) {
        TButtSignsSource src = Source();
        src.DrawingMode = true;
        src.ContMatrix = c.M;
        T2DElemList contour;
        contour.AddList(Panel->Contour(), true);
        contour.Transform(c.M);
        src.Contour = &contour;
        src.CollectHoles = [](const TFurnPanel &, std::vector<TDrawingHole> &H) { H.push_back({{100, 100}, 5}); };
        T2DElemList buttData, info;
        UpdateButtsSpecznaks(src, buttData, info);
        EXPECT_EQ(buttData.Count(), 0);
        ASSERT_EQ(info.Count(), 5);
        T2DPoint lo, hi;
        Box(info, lo, hi);
        EXPECT_NEAR(lo.x, c.MinX, 1e-6);
        EXPECT_NEAR(hi.x, c.MaxX, 1e-6);
        EXPECT_NEAR(lo.y, c.MinY, 1e-6);
        EXPECT_NEAR(hi.y, c.MaxY, 1e-6);
        EXPECT_TRUE(info.Objects(4)->IsCircle());
    }
}

// Without a hole source of its own the drawing takes the holes of the
// model's fittings that drill into the panel, in the panel's coordinates.
TEST_F(SpecznaksTest, DrawingShowsTheHolesOfTheModelsFittings)
{
    Panel->SetPosition(TVector3d(1000, 0, 0));
    auto *f = TObject3D::CreateOwned<TFastener>(DS.Model());
    f->SetPosition(Panel->ObjectToGlobal(TVector3d(100, 50, 30)));
    for (double x : {0.0, 2000.0}) {   // the second misses the panel
        THole *h = f->Holes().NewHole();
        h->Position = TVector3d(x, 0, 0);
        h->Direction = TVector3d(0, 0, -1);
        h->Radius = 4;
        h->Depth = 40;
    }
    std::vector<TDrawingHole> holes;
    DrilledHoles(*Panel, holes);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_NEAR(holes[0].Pos.x, 100, 1e-6);
    EXPECT_NEAR(holes[0].Pos.y, 50, 1e-6);
    EXPECT_EQ(holes[0].Radius, 4);
    EXPECT_EQ(f->Holes()[0]->Depth, 40);

    TButtSignsSource src = Source();
    src.DrawingMode = true;
    T2DElemList buttData, info;
    UpdateButtsSpecznaks(src, buttData, info);
    ASSERT_EQ(info.Count(), 5);
    ASSERT_TRUE(info.Objects(4)->IsCircle());
    EXPECT_NEAR(info.Objects(4)->AsCircle().Center.x, 100, 1e-6);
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
