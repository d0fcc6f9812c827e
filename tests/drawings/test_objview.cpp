// Flat views of 3D objects: the projection of each view type, the user's
// camera and the renderer lock given back on every way out, the display
// styles, the blocks per object, the fusing across objects, progress and
// cancel; then the position leaders and the dimensions of views.
#include "DrawingsTestSupport.h"
#include "HLCabinetFixture.h"

#include "drawings/DrawingsObjects3DView.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Viewport3D.h"

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace drawings;

namespace {

using OvSeg = std::array<double, 4>;

// One line element of a drawer's layer, with the block path it lies in.
struct OvLine
{
    QString Block;
    OvSeg Seg;
    uint16_t Type = 0, EndStart = 0, EndEnd = 0;
    uint32_t Color = 0;
};

double OvRound(double v)
{
    return std::round(v * 1000) / 1000 + 0.0;
}

OvSeg OvNorm(double x1, double y1, double x2, double y2)
{
    if (std::tie(x2, y2) < std::tie(x1, y1)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    return {OvRound(x1), OvRound(y1), OvRound(x2), OvRound(y2)};
}

void OvCollect(const TOblBufer &B, const QString &Path, std::vector<OvLine> &Out, QStringList &Blocks)
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement *e = B.Items(i);
        if (const auto *blk = dynamic_cast<const TBlock *>(e)) {
            Blocks << blk->zagolowok;
            OvCollect(*blk->NestedBufer(), blk->zagolowok, Out, Blocks);
        } else if (const auto *l = dynamic_cast<const TLin *>(e)) {
            OvLine o;
            o.Block = Path;
            o.Seg = OvNorm(l->Tli.pl1.xp, l->Tli.pl1.yp, l->Tli.pl2.xp, l->Tli.pl2.yp);
            o.Type = l->tipl;
            o.EndStart = l->tipns;
            o.EndEnd = l->tipks;
            o.Color = l->ColorEl.Color;
            Out.push_back(o);
        }
    }
}

std::vector<OvSeg> OvSegs(const std::vector<OvLine> &Lines)
{
    std::vector<OvSeg> out;
    for (const OvLine &l : Lines)
        out.push_back(l.Seg);
    std::sort(out.begin(), out.end());
    return out;
}

class ObjView : public DrawingsTest
{
protected:
    ObjView() { DraftState().mstb = 1; }

    TImportedMesh *Box(const QString &Name, const TVector3d &A, const TVector3d &B, T3DObjectList *Owner = nullptr,
                       uint32_t Color = clNoColor3D)
    {
        auto *m = TObject3D::CreateOwned<TImportedMesh>(Owner ? Owner : FDS.Model());
        m->SetName(Name);
        if (Color != clNoColor3D)
            m->SetColor(Color);
        hlcabinet::Box(*m, A, B, 1);
        m->SizeChanged();
        return m;
    }
    TVtModelViewParams ViewParams(int Style = 2, bool Blocks = true, bool Optimize = true)
    {
        TVtModelViewParams p;
        p.ViewStyle = Style;
        p.MakeObjectsBlocks = Blocks;
        p.OptimizeLines = Optimize;
        p.HideLinesColor = 0x0000FF;
        return p;
    }
    // Draws every object of the model.
    void DrawAll(TObjViewDrawer &D)
    {
        TList3D l;
        l.AddList(FDS.Model());
        D.Draw(FDS, l);
    }
    std::vector<OvLine> Lines(const TObjViewDrawer &D, QStringList *Blocks = nullptr)
    {
        std::vector<OvLine> out;
        QStringList blocks;
        OvCollect(D.OblBufer(), QString(), out, blocks);
        if (Blocks)
            *Blocks = blocks;
        return out;
    }

    TDesigner3D FDS;
};

struct OvCameraState
{
    double AngleX, AngleY, Scale, MoveX, MoveY;
    bool Perspective, Navigation;
    TMatrix4 ModelView;
    bool operator==(const OvCameraState &O) const
    {
        return AngleX == O.AngleX && AngleY == O.AngleY && Scale == O.Scale && MoveX == O.MoveX &&
               MoveY == O.MoveY && Perspective == O.Perspective && Navigation == O.Navigation &&
               std::memcmp(&ModelView, &O.ModelView, sizeof ModelView) == 0;
    }
};

OvCameraState OvCamera(TCamera3D &C)
{
    return {C.AngleX(), C.AngleY(), C.Scale(), C.MoveX(), C.MoveY(), C.Perspective(), C.Navigation(),
            C.ModelViewMatrix()};
}

} // namespace

// A box 100 x 50 x 30 seen from the front and from above: its outline, the
// model origin at (0, 0), the view's extent.
TEST_F(ObjView, BoxFrontAndTopOutlines)
{
    Box(QStringLiteral("Ящик"), TVector3d(10, 20, 0), TVector3d(110, 70, 30));
    struct Case
    {
        TAssemblyViewType View;
        std::vector<OvSeg> Segs;
        TBoundRect2P Extent;
    };
    const Case cases[] = {
        {avFront,
         {{10, 20, 10, 70}, {10, 20, 110, 20}, {10, 70, 110, 70}, {110, 20, 110, 70}},
         {10, 20, 110, 70}},
        {avTop,
         {{10, -30, 10, 0}, {10, -30, 110, -30}, {10, 0, 110, 0}, {110, -30, 110, 0}},
         {10, -30, 110, 0}},
    };
    // The user's walk-through camera does not change a fixed view.
    for (bool navigation : {false, true})
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.View) + 10 * navigation);
        FDS.Camera()->SetNavigation(navigation);
        TObjViewDrawer d(c.View);
        d.SetParams(ViewParams());
        DrawAll(d);
        EXPECT_EQ(FDS.Camera()->Navigation(), navigation);
        QStringList blocks;
        const auto lines = Lines(d, &blocks);
        std::vector<OvSeg> want = c.Segs;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(OvSegs(lines), want);
        EXPECT_EQ(blocks, QStringList{QStringLiteral("Ящик")});
        EXPECT_NEAR(d.ViewGabarits().BottomLeft.xp, c.Extent.BottomLeft.xp, 1e-6);
        EXPECT_NEAR(d.ViewGabarits().BottomLeft.yp, c.Extent.BottomLeft.yp, 1e-6);
        EXPECT_NEAR(d.ViewGabarits().TopRight.xp, c.Extent.TopRight.xp, 1e-6);
        EXPECT_NEAR(d.ViewGabarits().TopRight.yp, c.Extent.TopRight.yp, 1e-6);
        for (const OvLine &l : lines) {
            EXPECT_EQ(l.Type, 1);
            EXPECT_EQ(l.EndStart + l.EndEnd, 0);
        }
    }
}

// Every fixed view leaves the user's camera exactly as it was, perspective
// and navigation included; the camera view projects with the user's angles.
TEST_F(ObjView, UserCameraLeftAsItWas)
{
    Box(QStringLiteral("Ящик"), TVector3d(0, 0, 0), TVector3d(100, 50, 30));
    TCamera3D &cam = *FDS.Camera();
    cam.SetAngleX(33);
    cam.SetAngleY(-47);
    cam.SetPerspective(true);
    cam.Update();
    const OvCameraState before = OvCamera(cam);
    for (TAssemblyViewType v : {avFront, avBack, avLeft, avRight, avTop, avBottom, avStandart, avCamera}) {
        SCOPED_TRACE(int(v));
        TObjViewDrawer d(v);
        d.SetParams(ViewParams());
        DrawAll(d);
        EXPECT_TRUE(OvCamera(cam) == before);
        EXPECT_EQ(FDS.Render()->LockLevel(), 0);
        EXPECT_FALSE(Lines(d).empty());
    }
}

// Two boxes, the small one behind the big one: wireframe draws the back
// box's outline as seen, without hidden lines drops it, thin hidden lines
// draws it in the hidden colour and type (2 solid, 3 dotted).
TEST_F(ObjView, DisplayStyles)
{
    Box(QStringLiteral("Перед"), TVector3d(0, 0, 100), TVector3d(100, 100, 120));
    Box(QStringLiteral("Зад"), TVector3d(20, 20, 0), TVector3d(80, 80, 20));
    const OvSeg back{20, 20, 80, 20}, front{0, 0, 100, 0};
    struct Case
    {
        int Style, HideStyle;
        bool BackVisible, BackHidden;
        uint16_t HiddenType;
    };
    const Case cases[] = {{1, 0, true, false, 0}, {2, 0, false, false, 0}, {3, 0, false, true, 2}, {3, 1, false, true, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Style * 10 + c.HideStyle);
        TObjViewDrawer d(avFront);
        TVtModelViewParams p = ViewParams(c.Style);
        p.HideLinesStyle = c.HideStyle;
        d.SetParams(p);
        DrawAll(d);
        std::vector<OvSeg> visible, hidden;
        for (const OvLine &l : Lines(d)) {
            if (l.Color == 0x0000FF) {
                hidden.push_back(l.Seg);
                EXPECT_EQ(l.Type, c.HiddenType);
            } else {
                visible.push_back(l.Seg);
                EXPECT_EQ(l.Type, 1);
            }
        }
        const auto has = [](const std::vector<OvSeg> &V, const OvSeg &S) {
            return std::find(V.begin(), V.end(), S) != V.end();
        };
        EXPECT_TRUE(has(visible, front));
        EXPECT_EQ(has(visible, back), c.BackVisible);
        EXPECT_EQ(has(hidden, back), c.BackHidden);
        EXPECT_EQ(!hidden.empty(), c.BackHidden);
    }
}

// Blocks: one per object, named with the formatted position; layers get
// none of their own (their objects do); an object too small to leave a line
// leaves no block.
TEST_F(ObjView, BlocksPerObject)
{
    TImportedMesh *a = Box(QStringLiteral("Шкаф"), TVector3d(0, 0, 0), TVector3d(100, 100, 10));
    a->SetArtPos(QStringLiteral("7"));
    auto *layer = TObject3D::CreateOwned<TLayer3D>(FDS.Model());
    layer->SetName(QStringLiteral("Слой"));
    Box(QStringLiteral("Полка"), TVector3d(200, 0, 0), TVector3d(300, 20, 10), layer);
    Box(QStringLiteral("Точка"), TVector3d(500, 0, 0), TVector3d(500.0001, 0.0001, 0.0001));
    TObjViewDrawer d(avFront);
    d.SetParams(ViewParams());
    DrawAll(d);
    QStringList blocks;
    Lines(d, &blocks);
    EXPECT_EQ(blocks, (QStringList{QStringLiteral("Шкаф (поз.007)"), QStringLiteral("Полка")}));
}

// With blocks off, collinear lines of two objects of one colour fuse even
// when the optimisation is off; with blocks on and no optimisation they do
// not.
TEST_F(ObjView, FusingAcrossObjectsWithoutBlocks)
{
    Box(QStringLiteral("A"), TVector3d(0, 0, 0), TVector3d(50, 40, 10));
    Box(QStringLiteral("B"), TVector3d(50, 0, 0), TVector3d(100, 40, 10));
    struct Case
    {
        bool Blocks, Optimize;
        bool Fused;
    };
    for (const Case &c : {Case{false, false, true}, Case{true, false, false}}) {
        SCOPED_TRACE(c.Blocks);
        TObjViewDrawer d(avFront);
        d.SetParams(ViewParams(2, c.Blocks, c.Optimize));
        DrawAll(d);
        const auto segs = OvSegs(Lines(d));
        const bool fused = std::find(segs.begin(), segs.end(), OvSeg{0, 40, 100, 40}) != segs.end();
        EXPECT_EQ(fused, c.Fused);
    }
}

// The progress texts and ranges; a cancel seen at 50 stops before anything
// is drawn; an exception from the hidden-line pass leaves the camera and the
// lock as they were.
TEST_F(ObjView, ProgressCancelAndFailure)
{
    Box(QStringLiteral("Перед"), TVector3d(0, 0, 100), TVector3d(100, 100, 120));
    Box(QStringLiteral("Зад"), TVector3d(20, 20, 0), TVector3d(80, 80, 20));
    {
        TObjViewDrawer d(avFront);
        d.SetParams(ViewParams(3));
        std::vector<std::pair<double, QString>> seen;
        d.SetOnProgress([&](double p, bool &, const QString &Info) { seen.emplace_back(p, Info); });
        DrawAll(d);
        const auto range = [&](const QString &Info, double Lo, double Hi) {
            int n = 0;
            for (const auto &s : seen)
                if (s.second == Info) {
                    ++n;
                    EXPECT_GE(s.first, Lo) << Info.toStdString();
                    EXPECT_LE(s.first, Hi) << Info.toStdString();
                }
            return n;
        };
        EXPECT_GT(range(QStringLiteral("Удаление невидимых линий..."), 40, 50), 0);
        EXPECT_EQ(range(QStringLiteral("Добавление видимых линий..."), 50, 50), 1);
        EXPECT_EQ(range(QStringLiteral("Добавление невидимых линий..."), 60, 60), 1);
        EXPECT_GT(range(QStringLiteral("Объединение линий..."), 70, 85), 0);
        EXPECT_GT(range(QStringLiteral("Отрисовка объектов..."), 95, 100), 0);
    }
    {
        TObjViewDrawer d(avFront);
        d.SetParams(ViewParams(3));
        d.SetOnProgress([](double p, bool &Cancel, const QString &) {
            if (p == 50)
                Cancel = true;
        });
        DrawAll(d);
        EXPECT_EQ(d.OblBufer().Count(), 0);
    }
    {
        TCamera3D &cam = *FDS.Camera();
        cam.SetAngleX(10);
        cam.SetAngleY(20);
        const OvCameraState before = OvCamera(cam);
        TObjViewDrawer d(avLeft);
        d.SetParams(ViewParams(2));
        d.SetOnProgress([](double, bool &, const QString &Info) {
            if (Info == QStringLiteral("Удаление невидимых линий..."))
                throw std::runtime_error("hidden lines failed");
        });
        EXPECT_THROW(DrawAll(d), std::runtime_error);
        EXPECT_TRUE(OvCamera(cam) == before);
        EXPECT_EQ(FDS.Render()->LockLevel(), 0);
    }
}

// The texture arrow of a panel: a grey line of type 2 with end marks across
// its middle third, along the texture; none when the panel is seen edge-on.
TEST_F(ObjView, TextureArrow)
{
    RegisterFurnitureClasses();
    auto *panel = TObject3D::CreateOwned<TFurnPanel>(FDS.Model());
    panel->SetName(QStringLiteral("Дверь"));
    panel->MakeRectangleContour(600, 400);
    panel->SetThickness(16);
    struct Case
    {
        TFurnTextureOrientation Orientation;
        TAssemblyViewType View;
        bool Drawn;
        OvSeg Seg;
    };
    const Case cases[] = {
        {ftoHorizontal, avFront, true, {200, 200, 400, 200}},
        {ftoVertical, avFront, true, {300, 133.333, 300, 266.667}},
        {ftoHorizontal, avTop, false, {}},
        {ftoHorizontal, avLeft, false, {}},
        {ftoVertical, avLeft, true, {0, 133.333, 0, 266.667}},
        {ftoNone, avFront, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Orientation) * 10 + int(c.View));
        panel->SetTextureOrientation(c.Orientation);
        TObjViewDrawer d(c.View);
        TVtModelViewParams p = ViewParams();
        p.DrawPanelsTextureDirection = true;
        d.SetParams(p);
        DrawAll(d);
        std::vector<OvLine> arrows;
        for (const OvLine &l : Lines(d))
            if (l.Color == 0x808080)
                arrows.push_back(l);
        ASSERT_EQ(arrows.size(), c.Drawn ? 1u : 0u);
        if (c.Drawn) {
            EXPECT_EQ(arrows[0].Seg, c.Seg);
            EXPECT_EQ(arrows[0].Type, 2);
            EXPECT_EQ(arrows[0].EndStart, 1);
            EXPECT_EQ(arrows[0].EndEnd, 1);
        }
    }
}
