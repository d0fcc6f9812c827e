// The GL renderer in a real context (Mesa under Xvfb): a box drawn in several
// draw modes, compared with the golden pictures beside this file.
#include "render/GLApi.h"
#include "render/GLBackground.h"
#include "render/GLRenderer.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

#include <QOpenGLFramebufferObject>

#include "GLTestContext.h"
#include "GoldenPicture.h"
#include "TestBox.h"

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
    void SetUp() override
    {
        ASSERT_TRUE(TGLTestContext::MakeCurrent());
        // The outlines need a stencil buffer.
        Fbo = std::make_unique<QOpenGLFramebufferObject>(W, H, QOpenGLFramebufferObject::CombinedDepthStencil);
        ASSERT_TRUE(Fbo->bind());
        DS.SetWindowSize(W, H);
        R.SetDefaultOptions();
    }
    void TearDown() override
    {
        Fbo.reset();
        TGLTestContext::Context->doneCurrent();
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
        GL.Viewport(0, 0, W, H);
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
