// The GL renderer in a real context (Mesa under Xvfb): a box drawn in several
// draw modes, and a scene of everything the passes treat apart drawn in every
// mode from vertex buffers and vertex by vertex, compared with the golden
// pictures beside this file and with each other.
#include "render/GLApi.h"
#include "render/GLBackground.h"
#include "render/GLRenderer.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Plane3D.h"
#include "render/GLDataCache.h"

#include <QOpenGLFramebufferObject>

#include "GLTestContext.h"
#include "GoldenPicture.h"
#include "TestBox.h"

#include <functional>
#include <memory>

namespace {

constexpr int W = 64, H = 48;

struct THost : IGLRenderHost
{
    TGLBackground Look{nullptr};
    void Invalidate() override {}
    bool HandleAllocated() const override { return false; }
    void PaintNow() override {}
    const TGLBackground *Background() const override { return &Look; }
};

struct GLScene : ::testing::Test
{
    std::unique_ptr<QOpenGLFramebufferObject> Fbo;
    TGLContextApi GL;
    THost Host;
    TGLRenderer R{&Host, &GL};
    TDesigner3D DS{&R};

    static void SetUpTestSuite() { TGLTestContext::Create(); }
    static void TearDownTestSuite() { TGLTestContext::Release(); }
    int Width = W, Height = H;

    void SetUp() override
    {
        ASSERT_TRUE(TGLTestContext::MakeCurrent());
        Resize(W, H);
        R.SetDefaultOptions();
    }
    void Resize(int AWidth, int AHeight)
    {
        Width = AWidth;
        Height = AHeight;
        // The outlines need a stencil buffer.
        Fbo = std::make_unique<QOpenGLFramebufferObject>(Width, Height,
                                                         QOpenGLFramebufferObject::CombinedDepthStencil);
        ASSERT_TRUE(Fbo->bind());
        DS.SetWindowSize(Width, Height);
    }
    void TearDown() override
    {
        // The buffers go while the context is current.
        R.RCDeleting();
        Fbo.reset();
        TGLTestContext::Context->doneCurrent();
    }

    QImage Frame(TModelDrawMode Mode, bool Boundary, bool VBO)
    {
        R.SetUseVBO(VBO);
        return Frame(Mode, Boundary);
    }

    // A box of a plain red material, seen from the upper right front.
    TTriMesh *AddBox(bool Outline)
    {
        return AddRedBox(DS, Outline);
    }

    // One frame as the view paints it: background, camera, lights, scene.
    QImage Frame(TModelDrawMode Mode, bool Boundary)
    {
        DS.SetDrawMode(Mode);
        TViewport3D *vp = DS.ActiveViewport();
        GL.Viewport(0, 0, Width, Height);
        GL.ClearColor(1, 1, 1, 1);
        GL.ClearStencil(0);
        GL.DepthMask(true);
        GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        R.PrepareView(vp);
        GL.Disable(GL_LIGHTING);
        GL.Disable(GL_DEPTH_TEST);
        R.SetLineWidth(DS.LinesWidth());
        TCamera3D *cam = vp->Camera();
        GL.MatrixMode(GL_PROJECTION);
        GL.LoadMatrixd(&cam->ProjectionMatrix().M[0][0]);
        GL.MatrixMode(GL_MODELVIEW);
        GL.LoadMatrixd(&cam->ModelViewMatrix().M[0][0]);
        R.ApplyLighting(DS.LightList());
        R.DrawScene(Boundary, false, 0);
        R.ResetModelChanged();
        EXPECT_EQ(GL.GetError(), GLenum(GL_NO_ERROR));
        GL.Finish();
        return Fbo->toImage().convertToFormat(QImage::Format_RGB32);
    }
};

int CountColour(const QImage &Img, QRgb C)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            n += (Img.pixel(x, y) & 0xFFFFFF) == (C & 0xFFFFFF);
    return n;
}

} // namespace

TEST_F(GLScene, ShadedBoxWithLines)
{
    AddBox(false);
    const QImage img = Frame(dmShadeAndLines, false);
    ExpectGolden(img, QStringLiteral("shade_and_lines.png"));
    // Lit red faces, edges in the object's colour over them.
    int red = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const QRgb p = img.pixel(x, y);
            red += qRed(p) > 100 && qGreen(p) < 40 && qBlue(p) < 40;
        }
    EXPECT_GT(red, 300);
    EXPECT_GT(CountColour(img, qRgb(0, 0xC0, 0)), 60);
}

TEST_F(GLScene, OutlinedBoxInLines)
{
    AddBox(true);
    DS.SetLinesWidth(2);
    const int plain = CountColour(Frame(dmLines, false), qRgb(0, 0xC0, 0));
    const QImage img = Frame(dmLines, true);
    ExpectGolden(img, QStringLiteral("lines_outline.png"));
    // The band around the silhouette, in the object's colour, widens the outer lines.
    EXPECT_GT(CountColour(img, qRgb(0, 0xC0, 0)), plain + 40);
}

TEST_F(GLScene, HiddenLinesGrey)
{
    AddBox(false);
    DS.SetGreyLinesColor(0x808080);
    const QImage img = Frame(dmVisibleAndHideLine, false);
    ExpectGolden(img, QStringLiteral("visible_and_hidden.png"));
    EXPECT_GT(CountColour(img, qRgb(0x80, 0x80, 0x80)), 10);
}

namespace {

// Everything the passes treat apart, in a row along x: an outlined box in an
// object colour, a box half of a transparent material, a selected box, a
// hidden one, a group in a colour holding a box without material, a clone of
// the group, a box of the temporary model and a line.
struct TMixedScene
{
    TMaterial *Red, *Blue, *Glass;
    TTriMesh *Outlined, *Clear, *Picked, *Hidden, *Member;
    T3DObjectList *Group;
};

TTriMesh *AddBlock(T3DObjectList *Owner, const TVector3d &At, TMaterial *Bottom, TMaterial *Sides)
{
    auto *m = TObject3D::CreateOwned<TTriMesh>(Owner);
    TTriangleList *b = m->NewTriList(Bottom);
    AddBoxFaces(b, Sides == Bottom ? b : m->NewTriList(Sides), {40, 30, 20});
    m->SetPosition(At);
    m->SizeChanged();
    return m;
}

TMixedScene AddMixedScene(TDesigner3D &DS)
{
    TMixedScene s{};
    s.Red = AddPlainMaterial(DS, QStringLiteral("red"), 0x0000FF);
    s.Blue = AddPlainMaterial(DS, QStringLiteral("blue"), 0xFF0000);
    s.Glass = AddPlainMaterial(DS, QStringLiteral("glass"), 0x00FFFF);
    s.Glass->SetTransparentValue(0.5f);
    s.Outlined = AddBlock(DS.Model(), {0, 0, 0}, s.Red, s.Red);
    s.Outlined->SetColor(0x00C000);
    s.Outlined->GetTriList(0)->SetAdvBoundary(true);
    s.Clear = AddBlock(DS.Model(), {50, 0, 0}, s.Blue, s.Glass);
    s.Picked = AddBlock(DS.Model(), {100, 0, 0}, s.Red, s.Blue);
    s.Picked->SetSelected(true);
    s.Hidden = AddBlock(DS.Model(), {150, 0, 0}, s.Blue, s.Blue);
    s.Hidden->SetVisible(false);
    s.Group = TObject3D::CreateOwned<T3DObjectList>(DS.Model());
    s.Group->SetColor(0xFF00FF);
    s.Member = AddBlock(s.Group, {150, 0, 0}, nullptr, nullptr);
    auto *clone = TObject3D::CreateOwned<T3DObjectClone>(DS.Model());
    clone->SetOriginal(s.Group);
    clone->SetPosition({-50, 80, 0});
    AddBlock(DS.Model()->Temp(), {50, 40, 0}, s.Red, s.Blue);
    DS.SetAngleX(20);
    DS.SetAngleY(-30);
    DS.ViewAll(-1, false);
    // Added after the fit, which takes a line as far wider than it is.
    auto *line = TObject3D::CreateOwned<TLine3D>(DS.Model());
    line->SetPosition({0, -10, 0});
    line->SetPos2({190, 0, 0});
    line->Build();
    return s;
}

const std::pair<TModelDrawMode, const char *> Modes[] = {
    {dmShade, "vbo_shade.png"},
    {dmLines, "vbo_lines.png"},
    {dmVisibleLine, "vbo_visible_lines.png"},
    {dmVisibleAndHideLine, "vbo_visible_and_hidden.png"},
    {dmShadeAndLines, "vbo_shade_and_lines.png"},
};

} // namespace

// Pixels of Buffers that differ from Immediate: by more than 3 levels in a
// channel, or, on the faces of transparent material (Glass, where the
// pictures with and without transparency differ), by more than 40 levels.
// Mesa blends those faces a shade apart in the shaded mode with lines.
int DifferentOutsideGlass(const QImage &Buffers, const QImage &Immediate, const QImage &Opaque)
{
    int bad = 0;
    for (int y = 0; y < Buffers.height(); ++y)
        for (int x = 0; x < Buffers.width(); ++x) {
            const QRgb p = Buffers.pixel(x, y), q = Immediate.pixel(x, y);
            const int tolerance = Opaque.pixel(x, y) != q ? 40 : 3;
            bad += std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                   std::abs(qBlue(p) - qBlue(q)) > tolerance;
        }
    return bad;
}

TEST_F(GLScene, EveryDrawModeDrawsTheSameFromVertexBuffers)
{
    Resize(128, 96);
    const TMixedScene s = AddMixedScene(DS);
    for (const auto &[mode, name] : Modes) {
        s.Glass->SetTransparentValue(0);
        const QImage opaque = Frame(mode, true, false);
        s.Glass->SetTransparentValue(0.5f);
        const QImage immediate = Frame(mode, true, false);
        const QImage buffers = Frame(mode, true, true);
        ExpectGolden(buffers, QString::fromLatin1(name));
        EXPECT_EQ(DifferentOutsideGlass(buffers, immediate, opaque), 0) << name;
        // The buffers drew the plain box; the walk drew the rest.
        const TGLDataCache *cache = R.ModelCache();
        ASSERT_NE(cache, nullptr);
        EXPECT_TRUE(cache->Marked(cache->Find(s.Outlined))) << name;
        EXPECT_EQ(cache->Find(s.Hidden), -1);
    }
}

TEST_F(GLScene, AChangeShowsOnTheNextFrameFromVertexBuffers)
{
    Resize(128, 96);
    TMixedScene s = AddMixedScene(DS);
    const struct
    {
        const char *What;
        std::function<void()> Change;
    } changes[] = {
        {"hidden", [&] { s.Outlined->SetVisible(false); }},
        {"shown", [&] { s.Hidden->SetVisible(true); }},
        {"moved", [&] { s.Clear->SetPosition({50, 10, 10}); }},
        {"selected", [&] { s.Member->SetSelected(true); }},
        {"unselected", [&] { s.Picked->SetSelected(false); }},
        {"highlighted", [&] { DS.Model()->SetHighlightedObj(s.Hidden); }},
        {"material recoloured", [&] { s.Blue->SetDiffuseColor(0x00FF00); }},
        {"material made transparent", [&] { s.Red->SetTransparentValue(0.5f); }},
        {"material selected", [&] { R.SetSelectedMaterial(s.Blue); }},
        {"removed", [&] { s.Member->Free(); }},
        // No notice reaches the renderer: the cache sees the count differ.
        {"list grown unnoticed",
         [&] { s.Picked->GetTriList(0)->AddRect({0, 0, 40}, {40, 0, 0}, {0, 30, 0}, false, true); }},
    };
    // Shaded and in lines: the faces and the edges of each change.
    const auto frames = [&](bool VBO) { return std::pair{Frame(dmShade, true, VBO), Frame(dmLines, true, VBO)}; };
    auto before = frames(true);
    for (const auto &c : changes) {
        c.Change();
        const auto buffers = frames(true);
        EXPECT_GT(DifferentPixels(buffers.first, before.first) + DifferentPixels(buffers.second, before.second), 0)
            << c.What;
        const auto immediate = frames(false);
        // A pixel on a face's border may fall to either side: the buffers
        // hold single-precision corners.
        EXPECT_LE(DifferentPixels(buffers.first, immediate.first), 2) << c.What;
        EXPECT_LE(DifferentPixels(buffers.second, immediate.second), 2) << c.What;
        before = buffers;
    }
}
