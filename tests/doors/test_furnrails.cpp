// Rails, roller blocks, the positioner and the stop: the bodies they build
// (checked as closed meshes by their world box and volume), what a rail's
// build writes back into it, and the groove it cuts into its panel.
#include "doors/ParamFurnRails.h"

#include "FragmentFiles.h"
#include "NullDialogs.h"

#include "core/CutParameters.h"
#include "core/XBSFormat.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Kernel3D.h"
#include "kernel3d/Edges3D.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using namespace meshcheck;

struct FurnRails : ::testing::Test
{
    TDesigner3D DS;
    // A 600 x 400 panel 16 thick placed at (100, 50, 0): its box runs from
    // (100, 50, 0) to (700, 450, 16).
    TFurnPanel *NewPanel()
    {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(DS.Model());
        p->MakeRectangleContour(600, 400);
        p->SetThickness(16);
        p->SetPosition(TVector3d(100, 50, 0));
        p->Build();
        return p;
    }
};

void ExpectBox(const std::vector<const TTriMesh *> &Meshes, const TVector3d &Min, const TVector3d &Max,
               const char *What)
{
    TVector3d mn, mx;
    WorldBox(Meshes, mn, mx);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(mn[i], Min[i], 1e-6) << What << " axis " << i;
        EXPECT_NEAR(mx[i], Max[i], 1e-6) << What << " axis " << i;
    }
    EXPECT_EQ(MeshWatertight(Meshes), "") << What;
    EXPECT_NEAR(MeshVolume(Meshes), (Max.x - Min.x) * (Max.y - Min.y) * (Max.z - Min.z), 1e-6) << What;
}

// The section from b and h stands on the level (Top) or hangs from it, over
// the box width along x, its back at AG2.z.
TEST_F(FurnRails, SectionFromNumbersSpansTheBox)
{
    TFurnPanel *panel = NewPanel();
    auto body = TObject3D::Create<TExtrusionBody>(&DS);
    TObject3D *other = body.get();
    T3DEdge edge(panel);
    edge.AddVertex(TVector3d(0, 7, 0));   // at global y 57

    struct Case
    {
        const char *What;
        bool Top;
        int Attach;   // 0 panel, 1 edge, 2 another object
        double Low, High;
    };
    const Case cases[] = {
        {"bottom rail on a panel", true, 0, 450, 460},
        {"top rail under a panel", false, 0, 40, 50},
        {"top rail along an edge", false, 1, 47, 57},
        {"bottom rail on another object", true, 2, 0, 10},
    };
    for (const Case &c : cases) {
        TParamFurnRail rail;
        rail.Setb(20);
        rail.Seth(10);
        rail.SetTop(c.Top);
        const TVector3d g1(200, 0, 30), g2(500, 99, 60);
        if (c.Attach == 1)
            rail.Prepare(&edge, g1, g2, false);
        else
            rail.Prepare(c.Attach == 0 ? static_cast<TObject3D *>(panel) : other, g1, g2, false);
        auto made = rail.MakeExtrusion(&DS);
        T2DPoint mn, mx;
        made->Contour().Gabarits(mn, mx);
        EXPECT_EQ(mn, (T2DPoint{-20, c.Top ? 0.0 : -10.0})) << c.What;
        EXPECT_EQ(mx, (T2DPoint{0, c.Top ? 10.0 : 0.0})) << c.What;
        ExpectBox({made.get()}, {200, c.Low, 40}, {500, c.High, 60}, c.What);
    }
    EXPECT_EQ(panel->Cuts().Count(), 0);
    EXPECT_EQ(TParamFurnRail().MakeFurn(&DS), nullptr);
}

// Built from a fragment, the rail takes b and h from the drawing and stores
// them; a fragment that does not read gives no section and keeps them.
TEST_F(FurnRails, FragmentSectionRewritesWidthAndHeight)
{
    QTemporaryDir dir;
    T2DElemList l;
    l.AddRectangle(-30, 0, 0, 12);
    l.AddRectangle(-25, 2, -5, 4);   // a hollow
    const QString name = dir.filePath("rail.frw");
    WriteFragmentFile(name, l);
    TParamFurnRailBottom rail;
    ASSERT_TRUE(rail.LoadFragmentFromFile(name));
    rail.Setb(1);
    rail.Seth(1);
    rail.Prepare(static_cast<TObject3D *>(nullptr), {0, 0, 0}, {100, 0, 50}, false);
    auto made = rail.MakeExtrusion(&DS);
    EXPECT_DOUBLE_EQ(rail.b(), 30);
    EXPECT_DOUBLE_EQ(rail.h(), 12);
    EXPECT_EQ(MeshWatertight({made.get()}), "");
    EXPECT_NEAR(MeshVolume({made.get()}), (30 * 12 - 20 * 2) * 100, 1e-6);
    TXBSDoc doc;
    rail.SaveTo(&doc);
    EXPECT_DOUBLE_EQ(doc.ReadFloat("b"), 30);
    EXPECT_DOUBLE_EQ(doc.ReadFloat("h"), 12);

    TBoxRecorder boxes;
    TParamFurnRail broken;
    broken.Setb(5);
    broken.Seth(6);
    broken.SetFragmentSelected(true);
    broken.FragmentStream().WriteBuffer("*VORTA*", 7);
    broken.Prepare(static_cast<TObject3D *>(nullptr), {0, 0, 0}, {100, 0, 50}, false);
    auto none = broken.MakeExtrusion(&DS);
    EXPECT_EQ(none->Contour().Count(), 0);
    EXPECT_DOUBLE_EQ(broken.b(), 5);
    EXPECT_DOUBLE_EQ(broken.h(), 6);
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// The groove runs along the rail (or over the whole panel with ACutSaw) at
// z = AG1.z - x - width / 2 in the panel's coordinates; a bottom rail's
// section is mirrored into the panel from its upper face. Building zeroes the
// rail's own Cut.Offset, which is stored.
TEST_F(FurnRails, GrooveIntoThePanel)
{
    struct Case
    {
        bool Top, Saw;
        double X1, X2;
    };
    for (const Case &c : {Case{false, false, 100, 400}, Case{true, true, 0, 600}}) {
        TFurnPanel *panel = NewPanel();
        TParamFurnRail rail;
        rail.Setb(20);
        rail.Seth(10);
        rail.Setx(5);
        rail.SetTop(c.Top);
        rail.SetCutSetup(true);
        rail.Cut()->FName = QStringLiteral("Паз под направляющую");
        rail.Cut()->FSign = QStringLiteral("П1");
        rail.Cut()->FWidth = 4;
        rail.Cut()->FDepth = 8;
        rail.Cut()->FOffset = 3;
        rail.Prepare(panel, {200, 0, 30}, {500, 0, 60}, c.Saw);
        rail.MakeExtrusion(&DS);
        ASSERT_EQ(panel->Cuts().Count(), 1);
        const TFurnCut *g = panel->Cuts()[0];
        EXPECT_EQ(g->Name(), QStringLiteral("Паз под направляющую"));
        EXPECT_EQ(g->Sign(), QStringLiteral("П1"));
        EXPECT_EQ(g->CutType(), fctFreeForm);
        EXPECT_EQ(g->CutMode(), fcmRemove);
        ASSERT_EQ(g->Trajectory().Count(), 1);
        T2DPoint mn, mx;
        g->Trajectory().Gabarits(mn, mx);
        EXPECT_EQ(mn, (T2DPoint{c.X1, -50}));
        EXPECT_EQ(mx, (T2DPoint{c.X2, -50}));
        g->Contour().Gabarits(mn, mx);
        const double high = panel->HighZ();
        EXPECT_EQ(mn, (T2DPoint{-2, c.Top ? high - 8 : 0}));
        EXPECT_EQ(mx, (T2DPoint{2, c.Top ? high : 8}));
        EXPECT_EQ(rail.Cut()->FOffset, 0);
        TXBSDoc doc;
        rail.SaveTo(&doc);
        EXPECT_EQ(doc.FindNode("Cut")->ReadFloat("Offset"), 0);
    }
    // Without CutSetup nothing is cut.
    TFurnPanel *panel = NewPanel();
    TParamFurnRail rail;
    rail.Cut()->FWidth = 4;
    rail.Prepare(panel, {200, 0, 30}, {500, 0, 60}, false);
    rail.MakeExtrusion(&DS);
    EXPECT_EQ(panel->Cuts().Count(), 0);
}

// Roller blocks sit against the prepared panel: the exact top class hangs
// from its highest point, the universal and bottom ones below its lowest.
TEST_F(FurnRails, RollerBlocksAgainstThePanel)
{
    TFurnPanel *panel = NewPanel();
    struct Case
    {
        const char *What;
        std::unique_ptr<TParamFurnRollerBlock> Roller;
        bool Left;
        double X1, XMin, YMin;
    };
    Case cases[] = {
        {"top, left", std::make_unique<TParamFurnRollerBlockTop>(), true, 5, 105, 450 + 7 - 20},
        {"bottom, right", std::make_unique<TParamFurnRollerBlockBottom>(), false, 5, 700 - 40 - 5, 50 - 7},
        {"universal, right, flush", std::make_unique<TParamFurnRollerBlock>(), false, 0, 660, 50 - 7},
    };
    for (Case &c : cases) {
        TParamFurnRollerBlock &r = *c.Roller;
        r.SetL(40);
        r.SetH(20);
        r.SetB(10);
        r.SetX1(c.X1);
        r.SetX2(3);
        r.SetY(7);
        r.Prepare(panel, c.Left);
        auto block = r.MakeFurn(&DS);
        ASSERT_TRUE(block) << c.What;
        ExpectBox(Bodies(block.get()), {c.XMin, c.YMin, -3}, {c.XMin + 40, c.YMin + 20, 7}, c.What);
    }
}

TEST_F(FurnRails, PositionerAndStopArePlates)
{
    TParamFurnPozitioner positioner;
    TParamFurnStop stop;
    for (TParamFurnCustom *f : {static_cast<TParamFurnCustom *>(&positioner), static_cast<TParamFurnCustom *>(&stop)}) {
        f->SetMaterial(QStringLiteral("Упор\rS-2"));
        auto block = f->MakeFurn(&DS);
        ASSERT_TRUE(block);
        const auto bodies = Bodies(block.get());
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0]->Name(), f->Material());
        ExpectBox(bodies, {0, 0, 0}, {50, 2, 10}, "plate");
    }
}

} // namespace
