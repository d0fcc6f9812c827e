// The view control in a real context (Mesa under Xvfb): shown in a window it
// makes its context on its first paint and paints a small model; its prepared
// picture is compared with a golden picture beside this file, and a saved
// JPEG reads back at the view's size.
#include "render/GLApi.h"
#include "render/GLBackground.h"
#include "render/GLControl.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include "EventLoop.h"
#include "GoldenPicture.h"
#include "TestBox.h"

#include <gtest/gtest.h>

namespace {

constexpr int W = 64, H = 48;

// Keeps its log lines.
class TLoggingControl : public TGLControl
{
public:
    QStringList Log;

protected:
    void ContextCreated(TGLApi &GL) override
    {
        TGLControl::ContextCreated(GL);
        EXPECT_EQ(GL.GetError(), GLenum(GL_NO_ERROR));
    }
    void WriteLog(const QString &Text) override
    {
        Log << Text;
        TGLControl::WriteLog(Text);
    }
};

// One shown view for the suite: a window and its context take seconds to
// make under Xvfb with the sanitizers.
struct GLControlView : ::testing::Test
{
    static inline std::unique_ptr<TLoggingControl> C;

    static void SetUpTestSuite()
    {
        C = std::make_unique<TLoggingControl>();
        C->resize(W, H);
        C->show();
        PumpUntil([&] { return C->RCAvailable(); }, 10000);
    }
    static void TearDownTestSuite() { C.reset(); }
    void SetUp() override { ASSERT_TRUE(C->RCAvailable()) << C->Log.join('\n').toStdString(); }
    void TearDown() override
    {
        C->SetDrawFromBitmap(false);
        C->Model()->Clear();
    }

    // A box of a plain red material with green edges, seen from the upper right front.
    void AddBox()
    {
        AddRedBox(*C->DS());
        C->DS()->SetDrawMode(dmShadeAndLines);
    }
};

bool Reddish(QRgb P) { return qRed(P) > 100 && qGreen(P) < 60 && qBlue(P) < 60; }

} // namespace

TEST_F(GLControlView, AShownControlPaintsTheModelInItsWindow)
{
    EXPECT_TRUE(C->Log.contains("OpenGL context has been created"));
    EXPECT_EQ(QOpenGLContext::currentContext() ? QOpenGLContext::currentContext()->surface() : nullptr,
              C->GLWindow());
    AddBox();
    C->PaintNow();
    // What the window shows: the box in the middle over the gradient.
    const QImage shown = C->GLWindow()->screen()->grabWindow(C->GLWindow()->winId()).toImage();
    ASSERT_EQ(shown.size(), QSize(W, H));
    EXPECT_TRUE(Reddish(shown.pixel(W / 2, H / 2))) << std::hex << shown.pixel(W / 2, H / 2);
    EXPECT_GT(qBlue(shown.pixel(1, 1)), 200);   // the top of the gradient
}

TEST_F(GLControlView, ThePreparedPictureMatchesTheGolden)
{
    AddBox();
    QImage img;
    C->DrawPictureToBitmap(img);
    ASSERT_EQ(img.size(), QSize(W, H));
    EXPECT_TRUE(C->DrawFromBitmap());
    ExpectGolden(img, QStringLiteral("control_box.png"));
    int red = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            red += Reddish(img.pixel(x, y));
    EXPECT_GT(red, 300);
    // The view now shows the picture: a paint draws the copy without error.
    C->PaintNow();
    EXPECT_FALSE(C->Log.join('\n').contains(QStringLiteral("Paint failed")));
}

TEST_F(GLControlView, ASavedJpegReadsBackAtTheViewsSize)
{
    AddBox();
    QTemporaryDir dir;
    C->SavePicture(dir.filePath(QStringLiteral("box")), false);
    const QImage back(dir.filePath(QStringLiteral("box.jpg")));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(W, H));
    EXPECT_TRUE(Reddish(back.pixel(W / 2, H / 2)));
}
