// The panel editor's band signs and drawing view through the drawing
// generator: the signs of a panel drawing per band, and the panel's drawing
// sheet in the contour-editor mode, turned as the contour plane is.
#include "PanelDrawersTestSupport.h"

#include "editing/PanelButtSpecznaks.h"
#include "tools/DrawingsPanelGenerator.h"

#include <numbers>

namespace {

int PgCountLeaves(const T2DElemList &L)
{
    int n = 0;
    for (const T2DElement *e : L)
        n += e->IsList() ? PgCountLeaves(e->AsList()) : 1;
    return n;
}

// The circles of a list, nested ones too.
void PgCircles(const T2DElemList &L, std::vector<const T2DCircle *> &Out)
{
    for (const T2DElement *e : L)
        if (e->IsList())
            PgCircles(e->AsList(), Out);
        else if (e->IsCircle())
            Out.push_back(&e->AsCircle());
}

class PanelGeneratorTest : public PanelDrawersTest
{
protected:
    PanelGeneratorTest()
    {
        SetPanelDrawingGenerator(&FGenerator);
        FPanel = Panel(600, 400);
        FPanel->Build();
    }
    ~PanelGeneratorTest() override { SetPanelDrawingGenerator(nullptr); }

    // A band with a sign on each of the four sides.
    void BandAllSides()
    {
        for (int i = 0; i < FPanel->Contour().Count(); ++i) {
            TFurnButt *b = FPanel->Butts().Add();
            b->SetElemIndex(i);
            b->SetThickness(2);
            b->SetSign(QString(QChar(u'A' + i)));
        }
    }
    TButtSignsSource Source()
    {
        TButtSignsSource s;
        s.Panel = FPanel;
        s.Contour = &FPanel->Contour();
        s.DrawSpecznaks = true;
        return s;
    }

    TDrawingsPanelGenerator FGenerator;
    TFurnPanel *FPanel = nullptr;
};

// One sign per band, each from the middle of its side; the numbers come
// with the flag; no bands or no first set-up, no signs; the generator is
// back in its default mode afterwards.
TEST_F(PanelGeneratorTest, SignsPerBand)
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
    EXPECT_EQ(info.Count(), 0);
    ASSERT_GE(buttData.Count(), 4);
    int plain = 0;
    for (const T2DElement *e : buttData)
        plain += e->IsList() ? PgCountLeaves(e->AsList()) : 1;
    // Every side's middle is where a sign starts.
    for (int i = 0; i < 4; ++i) {
        T2DPoint mid;
        ASSERT_TRUE(FPanel->Contour().Objects(i)->PointOn(0.5, mid));
        bool found = false;
        std::function<void(const T2DElemList &)> walk = [&](const T2DElemList &L) {
            for (const T2DElement *e : L) {
                if (e->IsList())
                    walk(e->AsList());
                else if (e->IsLine())
                    for (const T2DPoint &p : {e->AsLine().Pos1, e->AsLine().Pos2})
                        found = found || (std::abs(p.x - mid.x) < 1e-6 && std::abs(p.y - mid.y) < 1e-6);
            }
        };
        walk(buttData);
        EXPECT_TRUE(found) << i;
    }

    src = Source();
    src.ShowButtsNumbers = true;
    UpdateButtsSpecznaks(src, buttData, info);
    int numbered = 0;
    for (const T2DElement *e : buttData)
        numbered += e->IsList() ? PgCountLeaves(e->AsList()) : 1;
    EXPECT_GT(numbered, plain);
    EXPECT_EQ(PanelDrawingGenerator().Mode(), ::dmDefault);
    EXPECT_EQ(Params().Mode(), drawings::dmDefault);
}

// Drawing mode: no signs, the panel's sheet instead, its holes turned as the
// contour plane is.
TEST_F(PanelGeneratorTest, DrawingFollowsTheContourPlane)
{
    BandAllSides();
    // A facing: its table is drawn too, mirrored or not.
    TFurnPlastic *facing = FPanel->Plastics().Add();
    facing->SetSide(fpfFront);
    facing->SetThickness(0.8);
    facing->SetMaterial(QStringLiteral("Пластик"));
    FPanel->Build();
    const T2DMatrix cases[] = {Identity2DMatrix, Make2DScale(-1, 1), Make2DScale(1, -1),
                               Make2DRotation(std::numbers::pi / 2)};
    for (const T2DMatrix &m : cases) {
        TButtSignsSource src = Source();
        src.DrawingMode = true;
        src.ContMatrix = m;
        T2DElemList contour;
        contour.AddList(FPanel->Contour(), true);
        contour.Transform(m);
        src.Contour = &contour;
        src.CollectHoles = [](const TFurnPanel &, std::vector<TDrawingHole> &H) { H.push_back({{100, 100}, 5}); };
        T2DElemList buttData, info;
        UpdateButtsSpecznaks(src, buttData, info);
        EXPECT_EQ(buttData.Count(), 0);
        ASSERT_GT(info.Count(), 5);
        std::vector<const T2DCircle *> circles;
        PgCircles(info, circles);
        T2DPoint at{100, 100};
        at = Transform2DPoint(at, m);
        bool found = false;
        for (const T2DCircle *c : circles)
            found = found || (std::abs(c->CirRadius - 5) < 1e-6 && std::abs(c->Center.x - at.x) < 1e-6 &&
                              std::abs(c->Center.y - at.y) < 1e-6);
        EXPECT_TRUE(found) << at.x << " " << at.y;
    }
    EXPECT_EQ(Params().Mode(), drawings::dmDefault);
}

// Without a hole source of its own the drawing takes the holes of the
// model's fittings that drill into the panel.
TEST_F(PanelGeneratorTest, DrawingShowsTheHolesOfTheModelsFittings)
{
    FPanel->SetPosition(TVector3d(1000, 0, 0));
    auto *f = TObject3D::CreateOwned<TFastener>(FDesigner.Model());
    f->SetPosition(FPanel->ObjectToGlobal(TVector3d(100, 50, 30)));
    THole *h = f->Holes().NewHole();
    h->Position = TVector3d(0, 0, 0);
    h->Direction = TVector3d(0, 0, -1);
    h->Radius = 4;
    h->Depth = 40;

    TButtSignsSource src = Source();
    src.DrawingMode = true;
    T2DElemList buttData, info;
    UpdateButtsSpecznaks(src, buttData, info);
    std::vector<const T2DCircle *> circles;
    PgCircles(info, circles);
    bool found = false;
    for (const T2DCircle *c : circles)
        found = found || (std::abs(c->CirRadius - 4) < 1e-6 && std::abs(c->Center.x - 100) < 1e-6 &&
                          std::abs(c->Center.y - 50) < 1e-6);
    EXPECT_TRUE(found);
}

} // namespace
