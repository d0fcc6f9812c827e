// Overlay painting in a real OpenGL context (Mesa under Xvfb): the canvas's
// GL calls set the state the pen reads back and put pixels where they belong.
#include "kernel3d/Designer3D.h"
#include "kernel3d/GL2DPaint.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "GLTestContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Each test draws into its own 64x48 framebuffer, made in SetUp and deleted in TearDown. The
// context is shared by the whole suite and is made current for each test.
struct GLContext : ::testing::Test
{
    GLuint Fbo = 0, Rbo = 0;
    TGLDirectOverlay GL;
    TDesigner3D DS;

    static void SetUpTestSuite() { TGLTestContext::Create(); }
    static void TearDownTestSuite() { TGLTestContext::Release(); }
    void SetUp() override
    {
        ASSERT_TRUE(TGLTestContext::MakeCurrent());
        // A framebuffer of our own: the surface's may be a 1x1 stand-in.
        glGenFramebuffers(1, &Fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
        glGenRenderbuffers(1, &Rbo);
        glBindRenderbuffer(GL_RENDERBUFFER, Rbo);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 48);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Rbo);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, 64, 48);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // One unit per pixel, y downward, pixel centres on whole numbers.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Passing the larger y as the bottom edge turns the y axis downward. For x = 20 the window
        // coordinate is 20 + 0.5 = 20.5, the middle of pixel 20.
        glOrtho(-0.5, 64 - 0.5, 48 - 0.5, -0.5, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        DS.SetGLTarget(&GL);
    }
    void TearDown() override
    {
        // Deleting needs the context still current, so doneCurrent comes last.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &Rbo);
        glDeleteFramebuffers(1, &Fbo);
        TGLTestContext::Context->doneCurrent();
    }
    QImage Picture()
    {
        glFinish();
        QImage img(64, 48, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // A row takes 64 * 4 = 256 bytes in both GL and QImage, so the rows fit without padding.
        glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, img.bits());
        return img.mirrored();   // GL rows run bottom-up
    }
};
} // namespace

TEST_F(GLContext, PenIsTheGLState)
{
    TGLPen *pen = DS.Canvas()->Pen();
    pen->SetColor(0x336699);
    pen->SetWidth(3);
    EXPECT_EQ(pen->Color(), 0x336699u);
    EXPECT_EQ(pen->Width(), 3);
    GLfloat c[4];
    // SetColor takes no alpha, so the drawing colour must come out fully opaque.
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[3], 1.f);
    // Red sits in the low byte: 0x0000FF gives c[0] = 1 and c[2] = 0. The second argument becomes
    // the alpha as it stands.
    GLColor4(0x0000FF, 0.25);
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 1.f);
    EXPECT_FLOAT_EQ(c[2], 0.f);
    EXPECT_FLOAT_EQ(c[3], 0.25f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLContext, LinesAndPointsLandOnTheirPixels)
{
    TGLCanvas *cv = DS.Canvas();
    cv->Pen()->SetColor(0x0000FF);
    cv->Pen()->SetWidth(1);
    cv->MoveTo(5, 10);
    cv->LineTo(40, 10);
    cv->Point(50, 30, 1);
    cv->Circle(20, 30, 0);   // draws a point
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const QImage img = Picture();
    EXPECT_EQ(img.pixelColor(20, 10), QColor(255, 0, 0));
    // Two rows below the line the clear colour must remain, which bounds the pen's thickness.
    EXPECT_EQ(img.pixelColor(20, 12), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(50, 30), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(20, 30), QColor(255, 0, 0));
}

TEST_F(GLContext, CaptureMarkerOutline)
{
    // With centre 32 and half-size 3 the vertical sides fall on x = 32 - 3 = 29 and x = 32 + 3 =
    // 35.
    DS.Canvas()->DrawCaptureRect(32, 24, 3, 1, bptEnd, 0x00FF00, 1);
    const QImage img = Picture();
    EXPECT_EQ(img.pixelColor(29, 24), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(35, 24), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(32, 24), QColor(0, 0, 0)) << "only the outline";
}

int main(int argc, char **argv)
{
    // Must exist before RUN_ALL_TESTS, because the suite's setup creates Qt's OpenGL objects.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
