// The OpenGL views in a real context (Mesa under Xvfb): a view's context made
// on a window from the display's formats, and pictures of the background and
// of the vertex buffers compared with small golden pictures beside this file.
// Tolerance: 3 levels per channel, so that rounding of another Mesa passes;
// a misplaced edge or a wrong colour does not.
#include "render/GLApi.h"
#include "render/GLBackground.h"
#include "render/GLContext.h"
#include "render/GLDataCache.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Triangles3D.h"
#include "kernel3d/Viewport3D.h"

#include <QApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QWindow>

#include "GLTestContext.h"
#include "GoldenPicture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr int W = 64, H = 48;

struct GLPicture : ::testing::Test
{
    std::unique_ptr<QOpenGLFramebufferObject> Fbo;
    TGLContextApi GL;
    TDesigner3D DS;

    static void SetUpTestSuite() { TGLTestContext::Create(); }
    static void TearDownTestSuite() { TGLTestContext::Release(); }
    void SetUp() override
    {
        ASSERT_TRUE(TGLTestContext::MakeCurrent());
        Fbo = std::make_unique<QOpenGLFramebufferObject>(W, H, QOpenGLFramebufferObject::Depth);
        ASSERT_TRUE(Fbo->bind());
        GL.Viewport(0, 0, W, H);
        DS.SetWindowSize(W, H);
    }
    void TearDown() override
    {
        Fbo.reset();
        TGLTestContext::Context->doneCurrent();
    }
    QImage Picture()
    {
        GL.Finish();
        return Fbo->toImage();
    }
};
} // namespace

TEST_F(GLPicture, GradientBackgroundOfTheRightHalf)
{
    GL.ClearColor(0, 0, 0, 1);
    GL.Clear(GL_COLOR_BUFFER_BIT);
    TViewport3D &v = *DS.ActiveViewport();
    v.SetLeft(0.5);
    TGLBackground b(nullptr);
    b.SetColor(0x000000FF);
    b.SetTopColor(0x00FF0000);
    b.Paint(GL, v);
    const QImage img = Picture();
    EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 0));     // left half untouched
    EXPECT_GT(qBlue(img.pixel(50, 1)), 240);         // blue at the top
    EXPECT_GT(qRed(img.pixel(50, H - 2)), 240);      // red at the bottom
    ExpectGolden(img, QStringLiteral("background_gradient.png"));
}

TEST_F(GLPicture, VertexBuffersDrawTheModel)
{
    GL.ClearColor(0, 0, 0, 1);
    GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GL.MatrixMode(GL_PROJECTION);
    GL.LoadIdentity();
    GL.Ortho(0, W, 0, H, -1, 1);
    GL.MatrixMode(GL_MODELVIEW);
    GL.LoadIdentity();
    GL.Color4f(0, 1, 0, 1);

    TMaterial green(QStringLiteral("G"));
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(DS.Model());
    mesh->SetPosition({8, 8, 0});
    mesh->NewTriList(&green)->AddRect({0, 0, 0}, {32, 0, 0}, {0, 24, 0}, false, true);
    TNullRenderer rd;
    TGLDataCache cache(GL, &rd);
    cache.Update(DS.Model());
    cache.DrawTriangles(&rd);
    GL.Color4f(1, 0, 0, 1);
    cache.DrawLines();
    EXPECT_EQ(GL.GetError(), GLenum(GL_NO_ERROR));
    const QImage img = Picture();
    EXPECT_EQ(img.pixel(20, H - 20), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(60, 2), qRgb(0, 0, 0));
    ExpectGolden(img, QStringLiteral("vertex_buffers.png"));
    cache.Clear();
}

// A window of the display takes a format from the display's list.
namespace {
class TWindowView : public TGLViewContext
{
public:
    QWindow Window;
    QStringList Log;
    int Created = 0;
    TWindowView() { Window.setSurfaceType(QSurface::OpenGLSurface); }
    ~TWindowView() override { DeleteRC(); }

protected:
    QSurface *Surface() override { return &Window; }
    bool SetSurfaceFormat(const QSurfaceFormat &F) override
    {
        Window.destroy();
        Window.setFormat(F);
        Window.create();
        return Window.handle() != nullptr;
    }
    void ContextCreated(TGLApi &GL) override
    {
        ++Created;
        EXPECT_EQ(GL.GetError(), GLenum(GL_NO_ERROR));
    }
    void WriteLog(const QString &Text) override { Log << Text; }
};
} // namespace

TEST(GLViewContext, AWindowGetsAContextFromTheDisplaysFormats)
{
    EXPECT_FALSE(PixelFormats().empty());
    TWindowView a, b;
    a.CreateRC();
    b.CreateRC();
    ASSERT_TRUE(a.RCAvailable()) << a.Log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(a.Created, 1);
    // One of the display's own formats, not the plain fall-back.
    EXPECT_EQ(a.Log.indexOf("Succeed!"), a.Log.indexOf("Probing pixel format:") + 6);
    EXPECT_EQ(a.GLRC(), b.GLRC());
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    a.ActivateRC();
    EXPECT_EQ(QOpenGLContext::currentContext(), a.GLRC());
    b.ActivateRC();
    EXPECT_EQ(QOpenGLContext::currentContext()->surface(), &b.Window);
    a.DeleteRC();
    EXPECT_NE(TGLContextGroup::ThisThread().SharedGLRC(), nullptr);
    b.DeleteRC();
    EXPECT_EQ(TGLContextGroup::ThisThread().SharedGLRC(), nullptr);
}

int main(int argc, char **argv)
{
    // Widgets: the view control is one.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
